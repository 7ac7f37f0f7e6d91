#pragma once
// Reading the date-time texts Komari writes ("2026-07-17T01:02:03.123456789Z",
// "2025-09-06 14:03:05+08:00", ...).

#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"

namespace tarn::komari {

// Returns the instant and written offset of `text` when the whole text has the
// shape YYYY-MM-DD, "T" or one space, hh:mm:ss, an optional fraction (point or
// comma and one or more digits, only the first nine counting), then "Z" or
// ±hh:mm; absent for anything else, including impossible calendar dates.
std::optional<base::Timestamp> parseTimestamp(std::string_view text);

// The RFC 3339 text of `t` in the offset it was written with:
// "2026-07-17T01:02:03.123456789Z", "2025-09-06T14:03:05+08:00"; the fraction
// is left out when zero and written without trailing zeros otherwise.
std::string formatTimestamp(const base::Timestamp& t);

}  // namespace tarn::komari
