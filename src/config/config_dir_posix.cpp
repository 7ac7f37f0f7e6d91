// The configuration and home directories on Linux, macOS and other Unix systems.
#include <string>

#include "config/config_dir.hpp"
#include "config/system.hpp"

namespace tarn::config {

char pathSeparator() { return '/'; }

base::Result<std::string> userHomeDir() { return sys::requireEnv("HOME", "$HOME is not defined"); }

base::Result<std::string> userConfigDir() {
#if defined(__APPLE__)
  auto home = userHomeDir();
  if (!home) return home;
  return joinPath(*home, "Library/Application Support");
#else
  // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
  const std::string xdg = sys::env("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  const std::string home = sys::env("HOME");
  if (home.empty()) return base::fail("neither $XDG_CONFIG_HOME nor $HOME are defined");
  return joinPath(home, ".config");
#endif
}

}  // namespace tarn::config
