// The configuration and home directories on Linux, macOS and other Unix systems.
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

char pathSeparator() { return '/'; }

base::Result<std::string> userHomeDir() {
  std::string home = env("HOME");
  if (home.empty()) return base::fail("$HOME is not defined");
  return home;
}

base::Result<std::string> userConfigDir() {
#if defined(__APPLE__)
  const std::string home = env("HOME");
  if (home.empty()) return base::fail("$HOME is not defined");
  return joinPath(home, "Library/Application Support");
#else
  // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
  const std::string xdg = env("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  const std::string home = env("HOME");
  if (home.empty()) return base::fail("neither $XDG_CONFIG_HOME nor $HOME are defined");
  return joinPath(home, ".config");
#endif
}

}  // namespace tarn::config
