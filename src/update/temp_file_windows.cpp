#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <fmt/format.h>

#include <filesystem>
#include <random>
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
                      fmt::format("{}{}", prefix, std::uniform_int_distribution<unsigned long long>()(random));
    // CREATE_NEW fails when the name is taken, so the file is ours alone.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return base::fail(fmt::format("open {}: {}", path.string(),
                                    std::system_category().message(static_cast<int>(GetLastError()))));
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      DeleteFileW(path.c_str());
      return base::fail(fmt::format("open {}: cannot open the file handle", path.string()));
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
      _close(fd);
      DeleteFileW(path.c_str());
      return base::fail(fmt::format("open {}: cannot open the file stream", path.string()));
    }
    return std::pair{path.string(), file};
  }
  return base::fail(fmt::format("open {}: no free temporary file name", dir));
}

}  // namespace tarn::update
