#pragma once
// The subcommand handlers and the fixed help texts. Each handler returns an
// error instead of printing it; the entry point prints it.

#include <cstdio>
#include <span>
#include <string>

#include "base/result.hpp"

namespace tarn::cli {

// `tarn update [flags]`: looks up, verifies and installs a release.
base::Status handleUpdate(std::span<const std::string> args);

// `tarn config <path|init|show|set|help>`.
base::Status handleConfig(std::span<const std::string> args);

// `tarn help [config|keys|update]`.
base::Status handleHelp(std::span<const std::string> args);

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
