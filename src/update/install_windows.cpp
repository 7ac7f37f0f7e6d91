#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "update/install.hpp"

namespace tarn::update {

base::Result<std::string> executablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      return base::fail("cannot find the running executable: " +
                        std::system_category().message(static_cast<int>(GetLastError())));
    }
    if (n < buf.size()) {
      const std::filesystem::path raw(std::wstring(buf.data(), n));
      std::error_code ec;
      const auto resolved = std::filesystem::canonical(raw, ec);
      return ec ? raw.string() : resolved.string();
    }
    buf.resize(buf.size() * 2);
  }
}

base::Status installBinaryAt(const std::string& executable, std::string_view bytes,
                             unsigned int archiveMode, std::FILE* out) {
  // Windows keeps only a read-only bit; the mode is worked out all the same
  // so that every platform decides it in one place.
  (void)installMode(executable, archiveMode);
  const std::string newPath = newExecutablePath(executable);
  {
    std::ofstream file(std::filesystem::path(newPath), std::ios::binary | std::ios::trunc);
    if (!file) return base::fail("open " + newPath + ": cannot create the file");
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
      std::error_code ec;
      std::filesystem::remove(newPath, ec);
      return base::fail("write " + newPath + ": cannot write the file");
    }
  }
  std::fprintf(out, "downloaded update to %s\n", newPath.c_str());
  std::fprintf(out,
               "Windows cannot replace a running executable. Close tarn and replace %s manually.\n",
               executable.c_str());
  return {};
}

}  // namespace tarn::update
