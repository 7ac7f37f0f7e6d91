#pragma once
// Putting the new executable in place of the running one.

#include <cstdio>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarn::update {

// The running executable's path with symbolic links resolved (the unresolved
// path when resolving fails).
base::Result<std::string> executablePath();

// The permission bits for the new executable: those of the running
// executable (low nine bits) when it can be examined, else the archive's
// (0755 when it records none), with the three execute bits added.
unsigned int installMode(const std::string& executable, unsigned int archiveMode);

// The path the new executable is written to first: the running executable's
// path followed by ".new".
std::string newExecutablePath(std::string_view executable);

// Installs `bytes` as the new executable and reports it on `out`.
//
// On Windows a running executable cannot be replaced: the ".new" file is
// written beside it and the user is told to swap them by hand.
//
// Elsewhere the ".new" file is written in full, flushed to disk and then
// renamed over the running executable in one step, so an interrupted update
// leaves either the old program or the new one, never a broken file; on any
// failure before the rename the old executable is untouched and the ".new"
// file removed. Reports "installed update to %s".
base::Status installBinary(std::string_view bytes, unsigned int archiveMode, std::FILE* out);

// installBinary for the executable at `executable` (a resolved path).
base::Status installBinaryAt(const std::string& executable, std::string_view bytes,
                             unsigned int archiveMode, std::FILE* out);

}  // namespace tarn::update
