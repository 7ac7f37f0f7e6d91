/*
 * Converts between date-time text and an instant paired with its written UTC offset. Parsing
 * checks the fixed-width date and time first, then walks a position through the optional fraction
 * and the zone, and accepts only if that position ends exactly at the end of the text. Formatting
 * goes the other way and keeps the offset.
 */
#include "komari/timestamp.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>

namespace tarn::komari {
namespace {

// Reads `count` decimal digits at `pos`; -1 when any of them is not a digit.
int digits(std::string_view s, std::size_t pos, std::size_t count) {
  // Checked before any character is read, so callers may ask for a field that runs past the end.
  if (pos + count > s.size()) return -1;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<base::Timestamp> parseTimestamp(std::string_view s) {
  // Fixed part: "YYYY-MM-DDThh:mm:ss" is 19 characters.
  if (s.size() < 20) return std::nullopt;
  const int year = digits(s, 0, 4);
  const int month = digits(s, 5, 2);
  const int day = digits(s, 8, 2);
  const int hour = digits(s, 11, 2);
  const int minute = digits(s, 14, 2);
  const int second = digits(s, 17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) {
    return std::nullopt;
  }
  if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') || s[13] != ':' ||
      s[16] != ':') {
    return std::nullopt;
  }
  if (!base::validDate(year, month, day) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }

  std::size_t pos = 19;
  std::int64_t nanos = 0;
  // The length check at the top guarantees that index 19 exists.
  if (s[pos] == '.' || s[pos] == ',') {
    ++pos;
    const std::size_t start = pos;
    // The first digit is worth a tenth of a second in nanoseconds: ".25" gives 200,000,000 +
    // 50,000,000.
    std::int64_t scale = 100'000'000;
    while (pos < s.size() && isDigit(s[pos])) {
      // Digits after the ninth are read but do not count.
      if (pos - start < 9) {
        nanos += (s[pos] - '0') * scale;
        scale /= 10;
      }
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }

  int offset = 0;
  if (pos < s.size() && s[pos] == 'Z') {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const int oh = digits(s, pos + 1, 2);
    const int om = digits(s, pos + 4, 2);
    // The order matters: `om` is non-negative only if the text reaches pos + 6, which makes
    // reading s[pos + 3] valid.
    if (oh < 0 || om < 0 || s[pos + 3] != ':' || oh > 23 || om > 59) return std::nullopt;
    offset = (oh * 60 + om) * 60;
    if (s[pos] == '-') offset = -offset;
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;

  // Four-digit years and offsets below a day keep these sums far from the
  // ends of 64 bits.
  const std::int64_t local =
      base::daysFromCivil(year, month, day) * 86'400 + hour * 3600 + minute * 60 + second;
  base::Timestamp ts;
  // The offset is subtracted to get UTC: 14:03:05+08:00 is 28,800 seconds ahead, so the instant is
  // 06:03:05Z.
  ts.instant = base::Time::fromUnix(local - offset, nanos);
  ts.offsetSeconds = offset;
  return ts;
}

std::string formatTimestamp(const base::Timestamp& t) {
  const base::Civil c = base::civil(t.instant, t.offsetSeconds);
  std::string out = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", c.year, c.month,
                                c.day, c.hour, c.minute, c.second);
  if (c.nanosecond != 0) {
    // Padding to nine digits keeps leading zeros, so 5,000,000 becomes "005". The trimming loop
    // stops because a non-zero value has a non-zero digit.
    std::string fraction = fmt::format("{:09d}", c.nanosecond);
    while (fraction.back() == '0') fraction.pop_back();
    out += "." + fraction;
  }
  if (t.offsetSeconds == 0) return out + "Z";
  // Split without the sign, so that -19,800 gives 5 and 30, written "-05:30".
  const int mag = t.offsetSeconds < 0 ? -t.offsetSeconds : t.offsetSeconds;
  return out + fmt::format("{}{:02d}:{:02d}", t.offsetSeconds < 0 ? '-' : '+', mag / 3600,
                           mag % 3600 / 60);
}

}  // namespace tarn::komari
