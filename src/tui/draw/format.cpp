// Value formatters shared by the list and detail layers.

#include "tui/draw/format.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>

#include "base/saturate.hpp"
#include "base/text.hpp"
#include "tui/console/local_time.hpp"

namespace tarn::tui::draw {
namespace {

// std::tm counts years from 1900 and months from 0, so a tm_year of 124 with a tm_mon of 2 gives
// "2024-03".
std::string dateOf(const std::tm& p) {
  return fmt::format("{:04d}-{:02d}-{:02d}", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday);
}

std::string clockOf(const std::tm& p) {
  return fmt::format("{:02d}:{:02d}:{:02d}", p.tm_hour, p.tm_min, p.tm_sec);
}

}  // namespace

std::string countText(std::int64_t n) {
  if (n < 0) return std::string(kUnknownFigure);
  return fmt::format("{}", n);
}

std::string bytesIEC(std::int64_t n) {
  static constexpr std::array<std::string_view, 6> units{"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
  // The magnitude as unsigned, so that the most negative count has one too.
  const std::uint64_t mag = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  const std::string_view sign = n < 0 ? "-" : "";
  // Only the scaled units use the double. Plain bytes print the integer magnitude, so they show no
  // decimals.
  auto v = static_cast<double>(mag);
  std::size_t unit = 0;
  // The unit is settled before any rounding, so 1048575 is divided once to 1023.999 and prints as
  // "1024 KiB", not "1.00 MiB". Stopping at index 5 keeps the lookup inside the array, which is
  // why 2^60 stays "1024 PiB".
  while (v >= 1024 && unit < 5) {
    v /= 1024;
    ++unit;
  }
  if (unit == 0) return fmt::format("{}{} {}", sign, mag, units[0]);
  // Fewer decimals as the value grows keep the figure short: 118 MiB, 42.0 TiB, 1.50 KiB.
  if (v >= 100) return fmt::format("{}{:.0f} {}", sign, v, units[unit]);
  if (v >= 10) return fmt::format("{}{:.1f} {}", sign, v, units[unit]);
  return fmt::format("{}{:.2f} {}", sign, v, units[unit]);
}

std::string speedIEC(std::int64_t bytesPerSecond) { return bytesIEC(bytesPerSecond) + "/s"; }

std::string usageCompact(std::int64_t used, std::int64_t total) {
  if (total <= 0) return "-";
  return bytesIEC(used) + "/" + bytesIEC(total);
}

std::string durationCompact(std::int64_t seconds) {
  const std::int64_t s = std::max<std::int64_t>(seconds, 0);
  const std::int64_t days = s / 86400;
  const std::int64_t hours = (s % 86400) / 3600;
  const std::int64_t minutes = (s % 3600) / 60;
  // Used only when days, hours and minutes are all 0; s is then below 60 and the remainder is s
  // itself.
  const std::int64_t rest = s % 3600;
  if (days > 0) return fmt::format("{}d {}h", days, hours);
  if (hours > 0) return fmt::format("{}h {}m", hours, minutes);
  if (minutes > 0) return fmt::format("{}m", minutes);
  return fmt::format("{}s", rest);
}

std::string shortTime(base::Time t) {
  if (t.isZero()) return "-";
  return clockOf(console::localTime(t));
}

std::string shortTime(const base::Timestamp& t) { return shortTime(t.instant); }

std::string shortDate(base::Time t) {
  if (t.isZero()) return "-";
  return dateOf(console::localTime(t));
}

std::string shortDate(const base::Timestamp& t) { return shortDate(t.instant); }

// Has no check for the zero time, unlike shortTime and shortDate, so that value is printed as a
// date too.
std::string localDateTime(base::Time t) {
  const std::tm p = console::localTime(t);
  return dateOf(p) + " " + clockOf(p);
}

std::string localMonthDayTime(base::Time t) {
  const std::tm p = console::localTime(t);
  return fmt::format("{:02d}-{:02d} {:02d}:{:02d}", p.tm_mon + 1, p.tm_mday, p.tm_hour, p.tm_min);
}

double trafficPercent(std::int64_t up, std::int64_t down, std::int64_t limit,
                      std::string_view type) {
  if (limit < 1) return 0;
  // Lowered once so that "UP" and "Down" match below; an empty or unknown type falls through to
  // the sum.
  const std::string t = base::toLowerAscii(type);
  std::int64_t used = 0;
  if (t == "up") {
    used = up;
  } else if (t == "down") {
    used = down;
  } else if (t == "max") {
    used = std::max(up, down);
  } else if (t == "min") {
    used = std::min(up, down);
  } else {
    // Server numbers can be anything: the sum stops at INT64_MAX.
    used = base::addSat(up, down);
  }
  // Converting before the division keeps the fraction. Nothing caps the result: 30 used of a limit
  // of 1 gives 3000.
  return static_cast<double>(used) / static_cast<double>(limit) * 100;
}

// Trimming only decides whether `s` is blank; " x " comes back with its outer blanks.
std::string valueOr(std::string_view s, std::string_view fallback) {
  if (base::trimSpace(s).empty()) return std::string(fallback);
  return std::string(s);
}

}  // namespace tarn::tui::draw
