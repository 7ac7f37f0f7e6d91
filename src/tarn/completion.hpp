#pragma once
// `tarn completion bash|zsh|fish`: completion scripts for the shells, made
// from the tables of the commands, the flags and the settings.

#include <span>
#include <string>

#include "tarn/command_table.hpp"

namespace tarn::cli {

// The shells with a completion script; each prints its script.
std::span<const Subcommand> shells();

// `tarn completion <shell>`: prints the shell's completion script.
int runCompletion(const Invocation& in, std::span<const std::string> args);

}  // namespace tarn::cli
