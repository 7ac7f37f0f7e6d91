#include "update/install.hpp"

#include <filesystem>
#include <system_error>

namespace tarn::update {

unsigned int installMode(const std::string& executable, unsigned int archiveMode) {
  std::error_code ec;
  const auto status = std::filesystem::status(executable, ec);
  if (!ec && std::filesystem::exists(status)) {
    // The program keeps the access its owner gave it (a 0700 program stays
    // private); set-user-ID and the like are never carried over.
    return static_cast<unsigned int>(status.permissions()) & 0777U;
  }
  constexpr unsigned int kExecuteBits = 0111;
  unsigned int mode = archiveMode & 0777U;
  if (mode == 0) mode = 0755;
  return mode | kExecuteBits;
}

std::string oldExecutablePath(std::string_view executable) {
  return std::string(executable) + ".old";
}

}  // namespace tarn::update
