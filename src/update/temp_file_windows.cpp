#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "update/temp_file.hpp"

namespace tarn::update {

std::string tempDirectory() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  return ec ? std::string(".") : dir.string();
}

base::Result<std::pair<std::string, std::FILE*>> openNewTempFile(const std::string& dir,
                                                                 std::string_view prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto path = std::filesystem::path(dir) /
                      (std::string(prefix) + std::to_string(random() % 10000000000ULL));
    // CREATE_NEW fails when the name is taken, so the file is ours alone.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS) continue;
      return base::fail("open " + path.string() + ": " +
                        std::system_category().message(static_cast<int>(err)));
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      DeleteFileW(path.c_str());
      return base::fail("open " + path.string() + ": cannot open the file handle");
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
      _close(fd);
      DeleteFileW(path.c_str());
      return base::fail("open " + path.string() + ": cannot open the file stream");
    }
    return std::pair{path.string(), file};
  }
  return base::fail("open " + dir + ": no free temporary file name");
}

}  // namespace tarn::update
