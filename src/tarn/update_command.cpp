// `tarn update`: the command-line front of the updater.
#include <string>

#include "base/context.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "config/config.hpp"
#include "tarn/build_info.hpp"
#include "tarn/cli.hpp"
#include "tarn/commands.hpp"
#include "tarn/flag_table.hpp"
#include "tarn/flags.hpp"
#include "update/update.hpp"

namespace tarn::cli {

int runUpdate(const Invocation& in, std::span<const std::string> args) {
  // Of the settings only the CA bundle (ca_file, then TARN_CA_FILE) serves
  // the update server; the Komari site's key and extra headers never go
  // there. A settings file that fails to load is passed over, so that a
  // broken file cannot stand in the way of the update that may mend it.
  config::Config site;
  if (const config::LoadResult loaded = config::Load(in.settingsFile); loaded.status) {
    site = loaded.config;
  }
  Flags f;
  f.apiURL = kDefaultUpdateAPIURL;
  FlagSet flags = flagParser(Parser::update, f, applyEnv(site));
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
  return finish(update::Run(base::Context::background(), f.apiURL, kVersion, f.tag, f.checkOnly,
                            f.timeout, stdout, f.caFile));
}

}  // namespace tarn::cli
