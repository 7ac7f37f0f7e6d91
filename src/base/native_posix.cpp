/*
 * Hands names and values to the C library byte for byte, with no conversion.
 */
#include <cstdlib>

#include "base/native.hpp"

namespace tarn::base {

std::optional<std::string> getEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied, because a later change to the environment may overwrite the buffer.
  return std::string(value);
}

std::FILE* openFile(const std::string& utf8Path, const char* mode) {
  return std::fopen(utf8Path.c_str(), mode);
}

}  // namespace tarn::base
