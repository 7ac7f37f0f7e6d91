// The `config` and `help` commands.
#include "tarn/commands.hpp"

#include <fmt/core.h>

#include "base/text.hpp"
#include "config/config.hpp"
#include "config/fs.hpp"
#include "komari/node_view.hpp"
#include "net/url.hpp"
#include "tarn/cli.hpp"
#include "tarn/flag_table.hpp"
#include "tarn/flags.hpp"
#include "tarn/output.hpp"

namespace tarn::cli {

std::span<const std::string_view> settingChoices(const config::Setting& setting) {
  // The sort keys belong to the server list, so their names are taken from there rather than from
  // the setting's own values.
  if (setting.type == config::SettingType::sortKey) return komari::kSortKeyNames;
  return config::settingValues(setting);
}

std::string settingHelp(const config::Setting& setting) {
  if (!setting.help.empty()) return std::string(setting.help);
  return base::join(settingChoices(setting), ", ", " or ");
}

namespace {

int configSet(const Invocation& in, std::span<const std::string> args) {
  if (args.size() != 2) {
    // Both pointers must be set here: dispatch() fills in the command and runWord() the word.
    return fatal(base::Error("usage: " + usageLine(*in.command, *in.word)));
  }
  // Edit() calls back with the loaded file; the callback answers with the settings to save or with
  // an error. On success the result is the path, which is printed.
  const auto path = config::Edit(
      in.settingsFile, [&](const config::LoadResult& loaded) -> base::Result<config::Config> {
        // A broken file blocks `set` too, so that a typo is not silently replaced.
        if (!loaded.status) return base::fail(loaded.status.error());
        auto changed = config::Set(loaded.config, args[0], args[1]);
        if (!changed) return changed;
        // Checked on the changed settings as a whole, before they are handed back to be saved.
        if (auto s = checkSortSetting(*changed); !s) return base::fail(s.error());
        return changed;
      });
  if (!path) return fatal(path.error());
  return finish(writeText(stdout, *path + "\n"));
}

int configPath(const Invocation& in, std::span<const std::string>) {
  const auto path = config::Path(in.settingsFile);
  if (!path) return fatal(path.error());
  return finish(writeText(stdout, *path + "\n"));
}

int configShow(const Invocation& in, std::span<const std::string>) {
  const config::LoadResult loaded = config::Load(in.settingsFile);
  if (!loaded.status) return fatal(loaded.status.error());
  config::Config shown = loaded.config;
  // The URL may carry a user name and password, so it is masked as well.
  shown.URL = net::maskUserInfo(shown.URL);
  // An empty key stays empty, so the output still tells whether one is set; the fixed mask does
  // not give away the length.
  if (!shown.APIKey.empty()) shown.APIKey = "********";
  // Header values are credentials as much as the key is.
  for (auto& [name, value] : shown.Headers) value = "********";
  std::string where = loaded.path;
  if (where.empty()) {
    // No folder to keep a file in: what is shown are the defaults.
    const auto path = config::Path(in.settingsFile);
    where = "no settings file (" + (path ? *path : path.error().message) + ")";
  }
  // The first line tells where the settings came from, the rest is the encoded copy with the masks
  // in place.
  return finish(writeText(stdout, fmt::format("{}\n{}\n", where, config::encode(shown))));
}

int configInit(const Invocation& in, std::span<const std::string> args) {
  Flags f;
  FlagSet flags = flagParser(Parser::configInit, f, {});
  // Arguments left after the flags are ignored.
  if (const ParseOutcome outcome = flags.parse(args); outcome != ParseOutcome::ok) {
    return exitStatus(outcome);
  }

  // What is in the file does not matter (--force replaces a broken one too),
  // only whether there is one.
  const auto saved = config::Edit(
      in.settingsFile, [&](const config::LoadResult& loaded) -> base::Result<config::Config> {
        // There are three outcomes: the check itself failed, there is a file, or there is none.
        // The failure has to be handled first, since *exists has no value then, and --force does
        // not override it.
        const auto exists = config::pathExists(loaded.path);
        if (!exists) return base::fail(exists.error());
        if (*exists && !f.force) {
          return base::fail("config already exists: " + loaded.path +
                            " (use --force to overwrite)");
        }
        return config::Defaults();
      });
  if (!saved) return fatal(saved.error());
  return finish(writeText(stdout, *saved + "\n"));
}

// Reached in three ways: "tarn config help", "tarn help config", and a bare "tarn config", for
// which runWord() calls it as the help.
int configHelp(const Invocation& in, std::span<const std::string>) {
  printConfigHelp(stdout, in.settingsFile);
  return 0;
}

// clang-format off
const Subcommand kConfigCommands[] = {
    {.word = "path", .help = "print the settings path", .run = configPath},
    {.word = "init", .help = "write a settings file with the defaults", .run = configInit,
     .usage = "[--force]"},
    {.word = "show", .help = "print the settings", .run = configShow},
    {.word = "set", .help = "change one setting", .run = configSet, .usage = "<key> <value>"},
    {.word = "help", .help = "show the settings help", .run = configHelp},
};
// clang-format on

int helpKeys(const Invocation&, std::span<const std::string>) {
  printKeysHelp();
  return 0;
}

int helpUpdate(const Invocation&, std::span<const std::string>) {
  printUpdateHelp();
  return 0;
}

// clang-format off
const Subcommand kHelpTopics[] = {
    {.word = "config", .help = "settings", .run = configHelp},
    {.word = "keys", .help = "dashboard keys", .run = helpKeys},
    {.word = "update", .help = "self-update", .run = helpUpdate},
};
// clang-format on

}  // namespace

std::span<const Subcommand> configCommands() { return kConfigCommands; }

std::span<const Subcommand> helpTopics() { return kHelpTopics; }

int runConfig(const Invocation& in, std::span<const std::string> args) {
  return runWord(in, args, "unknown config command", configHelp);
}

int runHelp(const Invocation& in, std::span<const std::string> args) {
  // One topic at most: "tarn help keys update" fails with "usage: tarn help [config|keys|update]".
  // No topic is fine, and runWord() then prints the general help.
  if (args.size() > 1) return fatal(base::Error("usage: " + usageLine(*in.command)));
  return runWord(in, args, "unknown help topic",
                 [](const Invocation&, std::span<const std::string>) {
                   // Wrapped because printHelp() takes a stream and returns nothing, which does
                   // not fit Handler.
                   printHelp();
                   return 0;
                 });
}

}  // namespace tarn::cli
