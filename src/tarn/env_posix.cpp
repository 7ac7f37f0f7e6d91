// Setting environment variables on POSIX systems.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tarn/cli.hpp"

namespace tarn::cli {

base::Status setEnv(const std::string& name, const std::string& value) {
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
    return base::fail("setenv " + name + ": " + std::strerror(errno));
  }
  return {};
}

}  // namespace tarn::cli
