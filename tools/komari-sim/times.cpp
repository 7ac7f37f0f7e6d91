/*
 * Turns Unix times into timestamp text and finds month starts using plain integer arithmetic, with
 * no time zone database or shared state. A nanosecond instant is split into whole seconds and a
 * remainder, shifted to UTC+8 unless the format is UTC, split again into days and second of day,
 * and then written out as digits. The month start takes the day-to-date conversion and back, in
 * UTC.
 */
#include "times.hpp"

#include <chrono>

namespace komari_sim {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// Older servers wrote local time; the simulated server sits in UTC+8 like
// many Komari installations do.
constexpr std::int64_t kOffsetSeconds = 8 * 3600;

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void civilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  // Moves day zero to 0000-03-01, so that a leap day falls at the end of the counted year and
  // month lengths follow one linear formula.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next civil year.
  y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

// A civil date to days since 1970-01-01 (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division truncates toward zero, so instants before 1970 need this step: -1 / 86400 gives 0,
  // corrected to -1, which leaves second 86399 of 1969-12-31.
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    --q;
  }
  return q;
}

}  // namespace

std::int64_t nowUnixNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t monthStartUnix(std::int64_t unixSeconds) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  civilFromDays(floorDiv(unixSeconds, 86400), y, m, d);
  return daysFromCivil(y, m, 1) * 86400;
}

std::string formatTime(std::int64_t unixNanos, TimeFormat format) {
  const std::int64_t secs = floorDiv(unixNanos, kNanosPerSecond);
  return formatTimeAt(secs, unixNanos - secs * kNanosPerSecond, format);
}

std::string formatTimeAt(std::int64_t secs, std::int64_t nanos, TimeFormat format) {
  // The shift comes before the split into days, so the date rolls over too: 20:00 UTC becomes
  // 04:00 on the next day.
  if (format != TimeFormat::UtcNanos) {
    secs += kOffsetSeconds;
  }
  const std::int64_t days = floorDiv(secs, 86400);
  const std::int64_t rem = secs - days * 86400;
  int y = 0;
  unsigned mo = 0;
  unsigned d = 0;
  civilFromDays(days, y, mo, d);
  // Written digit by digit: status replies carry thousands of timestamps.
  char buf[48];
  char* p = buf;
  auto two = [&p](unsigned v) {
    *p++ = static_cast<char>('0' + v / 10 % 10);
    *p++ = static_cast<char>('0' + v % 10);
  };
  const auto year = static_cast<unsigned>(y < 0 ? 0 : y);
  two(year / 100);
  two(year % 100);
  *p++ = '-';
  two(mo);
  *p++ = '-';
  two(d);
  *p++ = format == TimeFormat::Space ? ' ' : 'T';
  two(static_cast<unsigned>(rem / 3600));
  *p++ = ':';
  two(static_cast<unsigned>(rem / 60 % 60));
  *p++ = ':';
  two(static_cast<unsigned>(rem % 60));
  if (format != TimeFormat::Offset) {
    std::int64_t frac = format == TimeFormat::Space ? nanos / 1'000'000 : nanos;
    int digits = format == TimeFormat::Space ? 3 : 9;
    // Zero must skip this block, as stripping its trailing zeros would never end.
    if (frac != 0) {
      while (frac % 10 == 0) {
        frac /= 10;
        --digits;
      }
      *p++ = '.';
      // Filled from the right to keep leading zeros: 50 ms in Space format is reduced to 5 with
      // two digits and gives ".05".
      for (int i = digits - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + frac % 10);
        frac /= 10;
      }
      p += digits;
    }
  }
  if (format == TimeFormat::UtcNanos) {
    *p++ = 'Z';
  } else {
    for (char c : {'+', '0', '8', ':', '0', '0'}) *p++ = c;
  }
  return std::string(buf, static_cast<size_t>(p - buf));
}

}  // namespace komari_sim
