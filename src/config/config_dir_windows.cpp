// The configuration and home directories on Windows.
#include <string>

#include "config/config_dir.hpp"
#include "config/system.hpp"

namespace tarn::config {

char pathSeparator() { return '\\'; }

base::Result<std::string> userHomeDir() {
  return sys::requireEnv("USERPROFILE", "%userprofile% is not defined");
}

base::Result<std::string> userConfigDir() {
  return sys::requireEnv("AppData", "%AppData% is not defined");
}

}  // namespace tarn::config
