#pragma once
// Putting the new executable in place of the running one.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "update/version_check.hpp"

namespace tarn::update {

// The running executable's path with symbolic links resolved (the unresolved
// path when resolving fails).
base::Result<std::string> executablePath();

// The permission bits for the new executable: those of the running
// executable (low nine bits, as they are) when it can be examined, else the
// archive's (0755 when it records none) with the three execute bits added.
// Where the system has owners and the update runs as root, the new file
// also keeps the old one's owner and group.
unsigned int installMode(const std::string& executable, unsigned int archiveMode);

// Where Windows moves the running executable aside: its path followed by ".old".
std::string oldExecutablePath(std::string_view executable);

// Decides whether the program written at a path may replace the running
// one; checkNewProgram (version_check.hpp) is the real test.
using ProgramCheck = std::function<base::Status(const std::string& path)>;

// Installs `bytes` as the new executable in place of `executable` (a
// resolved path, see executablePath) and reports "installed update to %s".
// The new file is first written beside the old one under a name of its own
// ("tarn.new-" and a random part; on Windows "tarn.new-<random>.exe"), so
// that two runs never write the same file, and must pass `check` there
// before it replaces anything; when it fails, it is removed and the old
// program stays.
//
// On Windows a running executable cannot be overwritten but can be renamed:
// the new file is written and flushed, the running executable renamed to
// its ".old" path and the new file renamed to the executable's name
// (removeReplacedExecutable deletes the ".old" file on a later start). When
// a rename fails, the new file stays and the failure says that the update
// is staged, not installed, where it is and what to do.
//
// Elsewhere the new file is written in full, flushed to disk and then
// renamed over the running executable in one step, so an interrupted update
// leaves either the old program or the new one, never a broken file; on any
// failure before the rename the old executable is untouched and the new
// file removed.
base::Status installBinaryAt(const std::string& executable, std::string_view bytes,
                             unsigned int archiveMode, std::FILE* out,
                             const ProgramCheck& check = checkNewProgram);

// Deletes what an update on Windows moved aside, if it is there; nothing
// elsewhere. Called once at start.
void removeReplacedExecutable();

}  // namespace tarn::update
