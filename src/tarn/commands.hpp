#pragma once
// The command handlers, the words of the commands that take one, and the
// fixed help texts. Each handler returns the exit status; errors reach the
// user through the entry point's messages (fatal, usageError).

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "config/settings.hpp"
#include "tarn/command_table.hpp"

namespace tarn::cli {

// The dashboard, or with --once the summary: `tarn [flags]`.
int runDashboard(const Invocation& in, std::span<const std::string> args);
// `tarn update [flags]`: looks up, verifies and installs a release.
int runUpdate(const Invocation& in, std::span<const std::string> args);
// `tarn config <command>`.
int runConfig(const Invocation& in, std::span<const std::string> args);
// `tarn help [topic]`.
int runHelp(const Invocation& in, std::span<const std::string> args);

// The commands of `tarn config` and the help topics.
std::span<const Subcommand> configCommands();
std::span<const Subcommand> helpTopics();

// The values a setting takes: its fixed ones, or the server list's sort keys.
std::span<const std::string_view> settingChoices(const config::Setting& setting);
// The text of the setting's line in `tarn help config`: its help, else its
// values ("sheet or line").
std::string settingHelp(const config::Setting& setting);

// The general help text; also the usage action of the dashboard flags.
void printHelp(std::FILE* out = stdout);
// Three lines: the version, the commit and the build time.
void printVersion(std::FILE* out = stdout);
// The settings help, with the path of the settings file `settingsFile`
// names (see config::Path) filled in.
void printConfigHelp(std::FILE* out, std::string_view settingsFile);
// The key bindings of the dashboard.
void printKeysHelp(std::FILE* out = stdout);
// The update help, with the default Gitea API URL; also the usage action of
// the `tarn update` flags.
void printUpdateHelp(std::FILE* out = stdout);

}  // namespace tarn::cli
