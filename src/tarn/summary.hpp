#pragma once
// The plain-text report of `tarn --once`.

#include <cstdio>
#include <string>

#include "base/result.hpp"
#include "komari/snapshot.hpp"

namespace tarn::cli {

// The whole summary of `snap`: title, version, identity, node-detail error,
// online count and one line (plus an address line) per node, in the order the
// snapshot holds them. Server texts are cleaned of control characters.
std::string summaryText(const komari::Snapshot& snap);

// Writes summaryText to `out`; fails with "write error: <reason>".
base::Status printSummary(const komari::Snapshot& snap, std::FILE* out = stdout);

}  // namespace tarn::cli
