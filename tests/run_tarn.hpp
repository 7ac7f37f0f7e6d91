// Runs the built tarn as a user would from a clean shell: HOME set to a
// private folder, the TARN_* variables, NO_COLOR and proxies removed, and
// standard input from /dev/null.
// Header-only, like the other test helpers here.
#pragma once

#include <string>
#include <vector>

#include "testing/test_support.hpp"
#include "child_process.hpp"

extern char** environ;

namespace tarn::testing {

/// Runs tarn with `args` and the extra "NAME=value" entries of `extraEnv`;
/// kills it after 60 seconds (or as `options` say).
inline ChildResult runTarn(const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv = {},
                           const ChildOptions& options = {}) {
  const tarn::base::testing::TestDir home;
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string kv = *e;
    if (kv.starts_with("TARN_") || kv.starts_with("HOME=") || kv.starts_with("XDG_CONFIG_HOME=") ||
        kv.starts_with("NO_COLOR=") || kv.find("_proxy=") != std::string::npos ||
        kv.find("_PROXY=") != std::string::npos) {
      continue;
    }
    env.push_back(kv);
  }
  env.push_back("HOME=" + home.path().string());
  env.push_back("CI=true");
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<std::string> argv{TARN_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return runChild(argv, env, options);
}

}  // namespace tarn::testing
