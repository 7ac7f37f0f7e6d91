// `tarn update`: the command-line front of the updater.
#include <string>

#include "base/context.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "config/config.hpp"
#include "tarn/build_info.hpp"
#include "tarn/cli.hpp"
#include "tarn/commands.hpp"
#include "tarn/flags.hpp"
#include "update/update.hpp"

namespace tarn::cli {

int runUpdate(const Invocation& in, std::span<const std::string> args) {
  bool check = false;
  std::string tag;
  std::string apiURL;
  base::Duration timeout = 0;
  std::string caFile;
  // Of the settings only the CA bundle (ca_file, then TARN_CA_FILE) serves
  // the update server; the Komari site's key and extra headers never go
  // there. A settings file that fails to load is passed over, so that a
  // broken file cannot stand in the way of the update that may mend it.
  config::Config site;
  if (const config::LoadResult loaded = config::Load(in.settingsFile); loaded.status) {
    site = loaded.config;
  }
  const std::string defaultCAFile = applyEnv(site).CAFile;
  FlagSet flags("tarn update");
  flags.boolFlag("check", &check, false,
                 "check whether an update is available without installing it");
  flags.textFlag("tag", &tag, "", "install a specific release tag instead of the latest release");
  flags.textFlag("api-url", &apiURL, kDefaultUpdateAPIURL, "Gitea repository API URL");
  flags.durationFlag("timeout", &timeout, 60 * base::kSecond, "update HTTP timeout");
  flags.textFlag("ca-file", &caFile, defaultCAFile,
                 "PEM bundle of certificate authorities to trust instead of the system's");
  flags.setUsage(printUpdateHelp);
  // A flag error exits with status 2, -h with 0, each after the update help.
  if (const ParseOutcome outcome = flags.parse(args); outcome != ParseOutcome::ok) {
    return exitStatus(outcome);
  }
  if (!flags.args().empty()) {
    return fatal(base::Error("unexpected update argument " + base::quote(flags.args().front())));
  }
  // A zero or negative time-out is handed on as given; the updater then
  // takes its default.
  return finish(update::Run(base::Context::background(), apiURL, kVersion, tag, check, timeout,
                            stdout, caFile));
}

}  // namespace tarn::cli
