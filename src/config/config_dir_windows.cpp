// The configuration and home directories on Windows.
#include <cstdlib>
#include <string>

#include "config/config_dir.hpp"

namespace tarn::config {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

}  // namespace

char pathSeparator() { return '\\'; }

base::Result<std::string> userHomeDir() {
  std::string home = env("USERPROFILE");
  if (home.empty()) return base::fail("%userprofile% is not defined");
  return home;
}

base::Result<std::string> userConfigDir() {
  std::string dir = env("AppData");
  if (dir.empty()) return base::fail("%AppData% is not defined");
  return dir;
}

}  // namespace tarn::config
