#pragma once
// The machine-readable report of `tarn --once --json`: one JSON document on
// one line. Its members are a stable interface (README, "JSON output"): new
// members may be added, none renamed or removed.

#include <string>

#include "base/time.hpp"
#include "komari/snapshot.hpp"

namespace tarn::cli {

// The report of `snap`, followed by a line feed. Texts are the server's own
// (JSON-escaped, not cleaned); nodes come in the snapshot's order.
std::string jsonReport(const komari::Snapshot& snap);

// `t` in RFC 3339 UTC with all nine fraction digits, "2026-07-17T01:02:03.120000000Z".
std::string rfc3339UTCNanos(base::Time t);

// `ts` in RFC 3339 in the offset it was written with ("Z" for UTC), with the
// fraction's trailing zeros dropped and no fraction when it is zero.
std::string rfc3339(const base::Timestamp& ts);

}  // namespace tarn::cli
