#pragma once
// Formatters for plain values the list and detail layers share: byte counts
// and rates in units of 1024, durations, local-time timestamps and shares.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/time.hpp"

namespace tarn::tui::draw {

// What a figure no machine can have (a negative count, size, rate or time, a
// share that is negative or not a number) is shown as.
inline constexpr std::string_view kUnknownFigure = "?";

// A count's digits, or kUnknownFigure when it is negative.
std::string countText(std::int64_t n);

// `n` in units of 1024 ("B", "KiB", ... "PiB"), e.g. "1.50 KiB"; negative
// counts get a leading "-".
std::string bytesIEC(std::int64_t n);

// bytesIEC of a rate followed by "/s".
std::string speedIEC(std::int64_t bytesPerSecond);

// "used/total" in bytesIEC texts, or "-" when total <= 0.
std::string usageCompact(std::int64_t used, std::int64_t total);

// "3d 4h", "4h 5m", "5m" or "7s"; negative counts are 0s.
std::string durationCompact(std::int64_t seconds);

// "15:04:05" in local time, or "-" for the zero time (the Unix epoch).
std::string shortTime(base::Time t);
std::string shortTime(const base::Timestamp& t);

// "2006-01-02" in local time, or "-" for the zero time (the Unix epoch).
std::string shortDate(base::Time t);
std::string shortDate(const base::Timestamp& t);

// "2006-01-02 15:04:05" in local time.
std::string localDateTime(base::Time t);

// "01-02 15:04" in local time.
std::string localMonthDayTime(base::Time t);

// Used share of a traffic limit in percent, counting up, down, the larger,
// the smaller or the sum by `type` (case-insensitive); 0 when limit < 1.
double trafficPercent(std::int64_t up, std::int64_t down, std::int64_t limit,
                      std::string_view type);

// part / total × 100, or 0 when total <= 0. Defined here so that the loops
// over a window's samples inline it and keep their sums in registers.
inline double percent(std::int64_t part, std::int64_t total) {
  if (total <= 0) return 0;
  return static_cast<double>(part) / static_cast<double>(total) * 100;
}

// `a`, or `b` when `a` is 0.
inline std::int64_t firstNonZero(std::int64_t a, std::int64_t b) { return a != 0 ? a : b; }

// `s` unchanged, or `fallback` when `s` is blank.
std::string valueOr(std::string_view s, std::string_view fallback);

}  // namespace tarn::tui::draw
