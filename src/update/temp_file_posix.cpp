/*
 * Picks the temporary folder on POSIX and creates a new file in it, handed back as a path and an
 * open stream.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "update/temp_file.hpp"

namespace tarn::update {

std::string tempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] != '\0' ? std::string(dir) : std::string("/tmp");
}

base::Result<std::pair<std::string, std::FILE*>> openNewTempFile(const std::string& dir,
                                                                 std::string_view prefix) {
  std::string pattern = dir;
  // With dir /tmp and prefix tarn-update- the pattern becomes /tmp/tarn-update-XXXXXX; mkostemp
  // overwrites the six X in place, hence the writable, null-terminated copy.
  if (!pattern.ends_with('/')) pattern.push_back('/');
  pattern.append(prefix);
  pattern.append("XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemp picks a name nobody holds and creates it exclusively, mode 0600.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return base::fail(fmt::format("open {}: {}", pattern, std::strerror(errno)));
  std::string path(name.data());
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    // Saved because close and unlink may change errno, and the message has to give fdopen's
    // reason.
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return base::fail(fmt::format("open {}: {}", path, std::strerror(err)));
  }
  return std::pair{std::move(path), file};
}

}  // namespace tarn::update
