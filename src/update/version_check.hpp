#pragma once
// Before a new program replaces the running one it must show that it runs
// here: "tarn version" from a file that is empty, truncated, built for
// another system or not tarn at all would leave the user with a program that
// does not start.

#include <string>

#include "base/result.hpp"
#include "base/time.hpp"

namespace tarn::update {

// How long the new program may take to answer.
inline constexpr base::Duration kVersionCheckLimit = 30 * base::kSecond;

// How much of its output is kept.
inline constexpr std::size_t kVersionOutputLimit = 4096;

// How a run of "<program> version" ended.
struct VersionRun {
  enum class End { exited, signalled, timedOut };
  End end = End::exited;
  int code = 0;        // the exit status, or the signal's number
  std::string output;  // the start of its standard output, up to kVersionOutputLimit
};

// Runs `program` with the one argument "version", standard input and
// standard error on the null device, and stops it after `limit`. Fails with
// the system's reason when it cannot be started (a file that is not a
// program for this system among them). The platform half of
// checkNewProgram.
base::Result<VersionRun> runVersion(const std::string& program, base::Duration limit);

// Succeeds when "<program> version" exits with status 0 and its first line
// starts with "tarn "; otherwise fails with "the new tarn was not installed:
// running it with \"version\" ..." and what went wrong.
base::Status checkNewProgram(const std::string& program);

// The judgement of checkNewProgram on one run, for a run already made.
base::Status judgeVersionRun(const VersionRun& run, base::Duration limit);

}  // namespace tarn::update
