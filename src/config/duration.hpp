#pragma once
// Duration texts such as 5s, 750ms, 1m30s or 1.5h.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time.hpp"

namespace tarn::config {

// Parses a duration text: an optional sign, then one or more decimal numbers,
// each with an optional fraction and a unit (ns, us, µs, μs, ms, s, m, h),
// written together; a lone "0" is zero. Returns the nanosecond count, or an
// error for malformed text and for values that do not fit in 64 bits.
base::Result<base::Duration> parseDuration(std::string_view s);

// The canonical text of `d`: "0s", "1.5µs", "750ms", "1m30s", "2h0m0s".
std::string formatDuration(base::Duration d);

}  // namespace tarn::config
