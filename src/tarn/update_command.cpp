// `tarn update`: the command-line front of the updater.
#include <string>

#include "base/context.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "tarn/build_info.hpp"
#include "tarn/commands.hpp"
#include "tarn/flags.hpp"
#include "update/update.hpp"

namespace tarn::cli {

base::Status handleUpdate(std::span<const std::string> args) {
  bool check = false;
  std::string tag;
  std::string apiURL;
  base::Duration timeout = 0;
  FlagSet flags("tarn update");
  flags.boolFlag("check", &check, false,
                 "check whether an update is available without installing it");
  flags.textFlag("tag", &tag, "", "install a specific release tag instead of the latest release");
  flags.textFlag("api-url", &apiURL, kDefaultUpdateAPIURL, "Gitea repository API URL");
  flags.durationFlag("timeout", &timeout, 60 * base::kSecond, "update HTTP timeout");
  flags.setUsage(printUpdateHelp);
  // A flag error exits with status 2, -h with 0, each after the update help.
  flags.parseOrExit(args);
  if (!flags.args().empty()) {
    return base::fail("unexpected update argument " + base::quote(flags.args().front()));
  }
  // A zero or negative time-out is handed on as given; the updater then
  // takes its default.
  return update::Run(base::Context::background(), apiURL, kVersion, tag, check, timeout, stdout);
}

}  // namespace tarn::cli
