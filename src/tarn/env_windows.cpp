// Setting environment variables on Windows.
#include <cstdlib>

#include "tarn/cli.hpp"

namespace tarn::cli {

base::Status setEnv(const std::string& name, const std::string& value) {
  if (::_putenv_s(name.c_str(), value.c_str()) != 0) {
    return base::fail("setenv " + name + ": invalid argument");
  }
  return {};
}

}  // namespace tarn::cli
