#pragma once
// The subcommand handlers. Each returns an error instead of printing it.

#include <span>
#include <string>

#include "base/result.hpp"

namespace tarn::cli {

// `tarn update [flags]`: looks up, verifies and installs a release.
base::Status handleUpdate(std::span<const std::string> args);

}  // namespace tarn::cli
