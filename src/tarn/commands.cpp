// The `config` and `help` subcommands.
#include "tarn/commands.hpp"

#include <fmt/core.h>

#include "base/text.hpp"
#include "config/config.hpp"
#include "config/fs.hpp"
#include "komari/node_view.hpp"
#include "net/url.hpp"
#include "tarn/cli.hpp"
#include "tarn/flags.hpp"
#include "tarn/output.hpp"

namespace tarn::cli {

std::span<const std::string_view> settingChoices(const config::Setting& setting) {
  if (setting.type == config::SettingType::sortKey) return komari::kSortKeyNames;
  return config::settingValues(setting);
}

std::string settingHelp(const config::Setting& setting) {
  if (!setting.help.empty()) return std::string(setting.help);
  return base::join(settingChoices(setting), ", ", " or ");
}

namespace {

base::Status configSet(std::span<const std::string> args) {
  if (args.size() != 3) return base::fail("usage: tarn config set <key> <value>");
  const auto path = config::Edit([&](const config::LoadResult& loaded) -> base::Result<config::Config> {
    // A broken file blocks `set` too, so that a typo is not silently replaced.
    if (!loaded.status) return base::fail(loaded.status.error());
    auto changed = config::Set(loaded.config, args[1], args[2]);
    if (!changed) return changed;
    if (auto s = checkSortSetting(*changed); !s) return base::fail(s.error());
    return changed;
  });
  if (!path) return base::fail(path.error());
  return writeText(stdout, *path + "\n");
}

base::Status configPath() {
  const auto path = config::Path();
  if (!path) return base::fail(path.error());
  return writeText(stdout, *path + "\n");
}

base::Status configShow() {
  const config::LoadResult loaded = config::Load();
  if (!loaded.status) return loaded.status;
  config::Config shown = loaded.config;
  shown.URL = net::maskUserInfo(shown.URL);
  if (!shown.APIKey.empty()) shown.APIKey = "********";
  // Header values are credentials as much as the key is.
  for (auto& [name, value] : shown.Headers) value = "********";
  std::string where = loaded.path;
  if (where.empty()) {
    // No folder to keep a file in: what is shown are the defaults.
    const auto path = config::Path();
    where = "no settings file (" + (path ? *path : path.error().message) + ")";
  }
  return writeText(stdout, fmt::format("{}\n{}\n", where, config::encode(shown)));
}

base::Status configInit(std::span<const std::string> args) {
  bool force = false;
  FlagSet flags("tarn config init");
  flags.boolFlag("force", &force, false, "overwrite existing config");
  // Arguments left after the flags are ignored.
  flags.parseOrExit(args);

  // What is in the file does not matter (--force replaces a broken one too),
  // only whether there is one.
  const auto saved = config::Edit([&](const config::LoadResult& loaded) -> base::Result<config::Config> {
    const auto exists = config::pathExists(loaded.path);
    if (!exists) return base::fail(exists.error());
    if (*exists && !force) {
      return base::fail("config already exists: " + loaded.path + " (use --force to overwrite)");
    }
    return config::Defaults();
  });
  if (!saved) return base::fail(saved.error());
  return writeText(stdout, *saved + "\n");
}

}  // namespace

base::Status handleConfig(std::span<const std::string> args) {
  if (args.empty()) {
    printConfigHelp();
    return {};
  }
  const std::string& command = args.front();
  if (command == "set") return configSet(args);
  if (command == "path") return configPath();
  if (command == "show") return configShow();
  if (command == "help") {
    printConfigHelp();
    return {};
  }
  if (command == "init") return configInit(args.subspan(1));
  return base::fail("unknown config command " + base::quote(command));
}

base::Status handleHelp(std::span<const std::string> args) {
  if (args.size() > 1) return base::fail("usage: tarn help [config|keys|update]");
  if (args.empty()) {
    printHelp();
    return {};
  }
  const std::string& topic = args.front();
  if (topic == "keys") {
    printKeysHelp();
  } else if (topic == "config") {
    printConfigHelp();
  } else if (topic == "update") {
    printUpdateHelp();
  } else {
    return base::fail("unknown help topic " + base::quote(topic));
  }
  return {};
}

}  // namespace tarn::cli
