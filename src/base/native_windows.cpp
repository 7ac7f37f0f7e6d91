// The wide-character calls: they take every name, whatever the code page.
#include <cstdlib>
#include <cwchar>

#include "base/native.hpp"

namespace tarn::base {

std::optional<std::string> getEnv(const char* name) {
  const wchar_t* value = ::_wgetenv(pathFromUtf8(name).c_str());
  if (value == nullptr) return std::nullopt;
  return utf8FromPath(std::filesystem::path(value));
}

std::FILE* openFile(const std::string& utf8Path, const char* mode) {
  return ::_wfopen(pathFromUtf8(utf8Path).c_str(), pathFromUtf8(mode).c_str());
}

}  // namespace tarn::base
