#include "update/install.hpp"

#include <filesystem>
#include <system_error>

namespace tarn::update {

unsigned int installMode(const std::string& executable, unsigned int archiveMode) {
  constexpr unsigned int kExecuteBits = 0111;
  std::error_code ec;
  const auto status = std::filesystem::status(executable, ec);
  if (!ec && std::filesystem::exists(status)) {
    return (static_cast<unsigned int>(status.permissions()) & 0777U) | kExecuteBits;
  }
  unsigned int mode = archiveMode & 0777U;
  if (mode == 0) mode = 0755;
  return mode | kExecuteBits;
}

std::string oldExecutablePath(std::string_view executable) {
  return std::string(executable) + ".old";
}

}  // namespace tarn::update
