#pragma once
// `tarn completion bash|zsh|fish`: completion scripts for the shells, made
// from one table of the commands, their flags and the values they take.

#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarn::cli {

// The completion script for `shell` ("bash", "zsh" or "fish"); an error for
// any other name.
base::Result<std::string> completionScript(std::string_view shell);

// `tarn completion <shell>`: prints the script.
base::Status handleCompletion(std::span<const std::string> args);

}  // namespace tarn::cli
