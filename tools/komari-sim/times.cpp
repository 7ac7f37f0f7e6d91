#include "times.hpp"

#include <chrono>
#include <cstdio>

namespace komari_sim {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// Older servers wrote local time; the simulated server sits in UTC+8 like
// many Komari installations do.
constexpr std::int64_t kOffsetSeconds = 8 * 3600;

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void civilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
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

std::string formatTime(std::int64_t unixNanos, TimeFormat format) {
  std::int64_t secs = floorDiv(unixNanos, kNanosPerSecond);
  std::int64_t nanos = unixNanos - secs * kNanosPerSecond;
  if (format != TimeFormat::UtcNanos) {
    secs += kOffsetSeconds;
  }
  const std::int64_t days = floorDiv(secs, 86400);
  const std::int64_t rem = secs - days * 86400;
  int y = 0;
  unsigned mo = 0;
  unsigned d = 0;
  civilFromDays(days, y, mo, d);
  const int hh = static_cast<int>(rem / 3600);
  const int mi = static_cast<int>(rem / 60 % 60);
  const int ss = static_cast<int>(rem % 60);
  const char sep = format == TimeFormat::Space ? ' ' : 'T';
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02u%c%02d:%02d:%02d", y, mo, d, sep, hh, mi, ss);
  std::string out(buf, static_cast<size_t>(n));
  if (format != TimeFormat::Offset) {
    std::int64_t frac = nanos;
    int digits = 9;
    if (format == TimeFormat::Space) {
      frac = nanos / 1'000'000;
      digits = 3;
    }
    if (frac != 0) {
      n = std::snprintf(buf, sizeof buf, ".%0*lld", digits, static_cast<long long>(frac));
      std::string f(buf, static_cast<size_t>(n));
      while (f.back() == '0') {
        f.pop_back();
      }
      out += f;
    }
  }
  out += format == TimeFormat::UtcNanos ? "Z" : "+08:00";
  return out;
}

}  // namespace komari_sim
