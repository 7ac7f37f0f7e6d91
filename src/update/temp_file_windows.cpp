#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/native.hpp"
#include "update/temp_file.hpp"

namespace tarn::update {

// The folder GetTempPathW names (TMP, TEMP, USERPROFILE or the Windows
// folder), whether or not it exists: a missing one makes the download fail
// with its name rather than land in the current folder.
std::string tempDirectory() {
  std::vector<wchar_t> buf(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetTempPathW(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0) return ".";
    if (n < buf.size()) {
      std::wstring dir(buf.data(), n);
      while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
      return base::utf8FromPath(std::filesystem::path(dir));
    }
    buf.resize(n + 1);
  }
}

base::Result<std::pair<std::string, std::FILE*>> openNewTempFile(const std::string& dir,
                                                                 std::string_view prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto path = base::pathFromUtf8(dir) /
                      base::pathFromUtf8(std::string(prefix) + std::to_string(random() % 10000000000ULL));
    // CREATE_NEW fails when the name is taken, so the file is ours alone.
    // Shared for deletion only: the console handler may delete it while it
    // is written (signal_cleanup_windows.cpp).
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS) continue;
      return base::fail("open " + base::utf8FromPath(path) + ": " +
                        std::system_category().message(static_cast<int>(err)));
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      DeleteFileW(path.c_str());
      return base::fail("open " + base::utf8FromPath(path) + ": cannot open the file handle");
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
      _close(fd);
      DeleteFileW(path.c_str());
      return base::fail("open " + base::utf8FromPath(path) + ": cannot open the file stream");
    }
    return std::pair{base::utf8FromPath(path), file};
  }
  return base::fail("open " + dir + ": no free temporary file name");
}

}  // namespace tarn::update
