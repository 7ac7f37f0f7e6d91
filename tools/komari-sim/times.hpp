// Wall-clock reading and the timestamp texts of the different server versions.
#pragma once

#include <cstdint>
#include <string>

#include "options.hpp"

namespace komari_sim {

/// Nanoseconds since the Unix epoch, from the system clock.
std::int64_t nowUnixNanos();

/// Writes the instant `unixNanos` in the given format:
/// UtcNanos "2026-07-17T01:02:03.123456789Z" (trailing zeros of the fraction
/// dropped, no fraction when it is zero); Offset "2026-07-17T09:02:03+08:00"
/// (whole seconds in UTC+8); Space "2026-07-17 09:02:03.123+08:00"
/// (milliseconds, trailing zeros dropped).
std::string formatTime(std::int64_t unixNanos, TimeFormat format);

/// formatTime of the instant `nanos` after the second `unixSeconds`, for
/// dates beyond the reach of a nanosecond count (year 2262 and later).
std::string formatTimeAt(std::int64_t unixSeconds, std::int64_t nanos, TimeFormat format);

/// Returns the first second (UTC) of the month that holds `unixSeconds`.
std::int64_t monthStartUnix(std::int64_t unixSeconds);

}  // namespace komari_sim
