#include "base/native.hpp"

namespace tarn::base {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
  // libstdc++ and libc++ read char8_t text as UTF-8 on every platform.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace tarn::base
