#pragma once
// The commands' standard output, checked: a write that fails (a full disk,
// /dev/full, a file system gone) is an error like any other, not a silent
// loss behind exit status 0.

#include <cstdio>
#include <string_view>

#include "base/result.hpp"

namespace tarn::cli {

// Writes `text` to `out` and flushes it; fails with "write error: <reason>".
// A failure is reported by the caller alone: the stream's error state is
// cleared, so that finishOutput does not report it a second time.
base::Status writeText(std::FILE* out, std::string_view text);

// Flushes standard output at the end of the program. On a write error it
// writes "tarn: write error: <reason>" to standard error and returns
// `failure`; otherwise `status`.
int finishOutput(int status, int failure = 1);

}  // namespace tarn::cli
