#pragma once
// The few platform questions the settings need answered.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarn::config {

// The user's configuration directory, or the platform's reason why there is none.
base::Result<std::string> userConfigDir();

// The user's home directory, or the platform's reason why there is none.
base::Result<std::string> userHomeDir();

// The platform's path separator: '/' or '\\'.
char pathSeparator();

// `path` cleaned lexically as Go's filepath.Clean: repeated separators, "."
// elements and ".." elements after a name are removed; "." when nothing is left.
std::string cleanPath(std::string_view path);

// The directory part of `path`, cleaned, as Go's filepath.Dir.
std::string dirName(std::string_view path);

// `dir` and `name` joined with the platform's separator, then cleaned
// lexically (repeated separators, "." and ".." elements removed).
std::string joinPath(std::string_view dir, std::string_view name);

}  // namespace tarn::config
