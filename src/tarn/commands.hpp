#pragma once
// The subcommand handlers and the fixed help texts. Each handler returns an
// error instead of printing it; the entry point prints it.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "config/settings.hpp"

namespace tarn::cli {

// `tarn update [flags]`: looks up, verifies and installs a release.
base::Status handleUpdate(std::span<const std::string> args);

// `tarn config <path|init|show|set|help>`.
base::Status handleConfig(std::span<const std::string> args);

// `tarn help [config|keys|update]`.
base::Status handleHelp(std::span<const std::string> args);

// The values a setting takes: its fixed ones, or the server list's sort keys.
std::span<const std::string_view> settingChoices(const config::Setting& setting);
// The text of the setting's line in `tarn help config`: its help, else its
// values ("sheet or line").
std::string settingHelp(const config::Setting& setting);

// The general help text; also the usage action of the dashboard flags.
void printHelp(std::FILE* out = stdout);
// Three lines: the version, the commit and the build time.
void printVersion(std::FILE* out = stdout);
// The settings help, with the settings path filled in.
void printConfigHelp(std::FILE* out = stdout);
// The key bindings of the dashboard.
void printKeysHelp(std::FILE* out = stdout);
// The update help, with the default Gitea API URL; also the usage action of
// the `tarn update` flags.
void printUpdateHelp(std::FILE* out = stdout);

}  // namespace tarn::cli
