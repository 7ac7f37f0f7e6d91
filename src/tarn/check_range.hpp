#pragma once
// The thresholds of `tarn check` in the monitoring-plugins range syntax, so
// that the performance data it prints rate the figures as the check does.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarn::cli {

// The states in the plug-in order; each one's value is its exit status.
enum class CheckState { ok = 0, warning = 1, critical = 2, unknown = 3 };

// One threshold: "N" (0 to N), "N:" (N and up), "~:N" (up to N) or "M:N",
// each optionally after "@". A figure outside the range alerts; after "@", a
// figure inside it does. Ends are inclusive.
struct ThresholdRange {
  std::string text;  // as given, for the performance data
  double start = 0;
  double end = 0;
  bool fromMinusInfinity = false;  // "~:N"
  bool toInfinity = false;         // "N:"
  bool inside = false;             // "@": alert inside the range
  int decimals = 0;                // the most digits after a point in `text`

  // Whether `value` reaches the threshold.
  bool alerts(double value) const;
};

// `text` read as a range; the error says what a range looks like, or that
// its start is above its end.
base::Result<ThresholdRange> parseThresholdRange(std::string_view text);

// The warning and critical thresholds of one figure; absent means never.
struct Thresholds {
  std::optional<ThresholdRange> warning{};
  std::optional<ThresholdRange> critical{};

  // The state `value` reaches: critical before warning.
  CheckState stateOf(double value) const;
  // The most decimals of either threshold, and at least `least`: a figure
  // printed with them rates the same as the check rated it.
  int decimals(int least = 0) const;
  // The ";warning;critical" fields of the performance data, texts as given.
  std::string perfFields() const;
};

// `value` as the check prints it: fixed point with `decimals` digits after
// the point. The check rates the figure read back from this text, which is
// what a reader of its output sees.
std::string figureText(double value, int decimals);

}  // namespace tarn::cli
