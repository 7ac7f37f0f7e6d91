/*
 * Does the arithmetic behind instants, durations and calendar dates. Instants are built through
 * Time::fromUnix(), which carries nanoseconds into seconds so that the fraction stays within 0 to
 * 999,999,999; the operators and the clock readings rely on it. Dates go through a day count from
 * 1970-01-01, with daysFromCivil() and civil() as inverses. Results beyond the range are held at
 * its ends.
 */
#include "base/time.hpp"

#include <limits>

#include "base/saturate.hpp"

namespace tarn::base {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Division in C++ truncates toward zero, which is wrong before the epoch: -1 / 1e9 is 0, and the
// correction makes it -1.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

Time Time::fromUnix(std::int64_t seconds, std::int64_t nanos) {
  Time t;
  // For 0 seconds and -1 nanosecond the carry is -1, giving second -1 and nanosecond 999,999,999.
  const std::int64_t carry = floorDiv(nanos, kNanosPerSecond);
  if (__builtin_add_overflow(seconds, carry, &t.seconds_)) {
    // Past either end, the first or the last instant there is.
    const bool late = carry > 0;
    t.seconds_ = late ? std::numeric_limits<std::int64_t>::max()
                      : std::numeric_limits<std::int64_t>::min();
    t.nanos_ = late ? static_cast<std::int32_t>(kNanosPerSecond - 1) : 0;
    return t;
  }
  t.nanos_ = static_cast<std::int32_t>(nanos - carry * kNanosPerSecond);
  return t;
}

Time Time::fromSystem(std::chrono::system_clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
  return fromUnix(0, ns.count());
}

Duration operator-(const Time& a, const Time& b) {
  const std::int64_t secs = subSat(a.unixSeconds(), b.unixSeconds());
  // The nanosecond difference may be negative: 5.1 s - 3.9 s is 2 s plus -0.8 s, or 1.2 s.
  return addSat(mulSat(secs, kNanosPerSecond), a.nanosecond() - b.nanosecond());
}

Time operator+(const Time& t, Duration d) {
  // Whole seconds rounded down and the nanoseconds left over, without the
  // product secs * 1e9, which overflows for the shortest durations.
  std::int64_t secs = d / kNanosPerSecond;
  // The remainder takes the sign of d, so -1 gives 0 and -1, which the next step turns into -1 and
  // 999,999,999.
  std::int64_t rest = d % kNanosPerSecond;
  if (rest < 0) {
    secs -= 1;
    rest += kNanosPerSecond;
  }
  const std::int64_t nanos = t.nanosecond() + rest;
  std::int64_t sum = 0;
  if (__builtin_add_overflow(t.unixSeconds(), secs, &sum)) {
    // The extra nanoseconds force a carry past the end inside fromUnix(), which then returns the
    // very last or first instant.
    return Time::fromUnix(secs > 0 ? std::numeric_limits<std::int64_t>::max()
                                   : std::numeric_limits<std::int64_t>::min(),
                          secs > 0 ? kNanosPerSecond : -1);
  }
  return Time::fromUnix(sum, nanos);
}

Time now() { return Time::fromSystem(std::chrono::system_clock::now()); }

// The day arithmetic follows Howard Hinnant's public-domain civil calendar
// algorithms, in 64 bits so that no instant of the Time range overflows.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, so a leap day falls at the end of its year and shifts no later
  // month.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month > 2 ? month - 3 : month + 9;
  // The fraction gives the days before month mp: 0 for March, 31 for April, 61 for May.
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years are 146,097 days. For 1970-01-01, era 4 and doe 135,080 add up to 719,468, so the
  // result is 0.
  return era * 146'097 + doe - 719'468;
}

bool validDate(std::int64_t year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes the table.
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

Civil civil(const Time& t, int offsetSeconds) {
  // Near the ends of the range the offset is dropped rather than overflowing.
  const std::int64_t local = addSat(t.unixSeconds(), offsetSeconds);
  const std::int64_t days = floorDiv(local, kSecondsPerDay);
  // Rounding days down keeps this within 0 to 86,399, also before 1970.
  const std::int64_t secs = local - days * kSecondsPerDay;

  const std::int64_t z = days + 719'468;
  const std::int64_t era = floorDiv(z, 146'097);
  const std::int64_t doe = z - era * 146'097;
  // Takes the leap days out of the day count so that dividing by 365 gives the year within the
  // era.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  Civil c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so they add one.
  c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs % 3600 / 60);
  c.second = static_cast<int>(secs % 60);
  c.nanosecond = t.nanosecond();
  // 1970-01-01 was a Thursday.
  c.weekday = static_cast<int>(days + 4 - floorDiv(days + 4, 7) * 7);
  return c;
}

Clock::duration clockDuration(Duration d) {
  using Rep = Clock::duration::rep;
  using Wide = std::chrono::duration<long double, Clock::period>;
  const long double ticks = std::chrono::duration_cast<Wide>(Nanos(d)).count();
  // The limits are tested in floating point first, because converting an out-of-range count to Rep
  // would overflow.
  if (ticks >= static_cast<long double>(std::numeric_limits<Rep>::max())) {
    return Clock::duration::max();
  }
  if (ticks <= static_cast<long double>(std::numeric_limits<Rep>::min())) {
    return Clock::duration::min();
  }
  return std::chrono::duration_cast<Clock::duration>(Nanos(d));
}

Clock::time_point deadlineAfter(Clock::time_point from, Clock::duration d) {
  const auto at = from.time_since_epoch().count();
  return Clock::time_point(Clock::duration(addSat(at, d.count())));
}

}  // namespace tarn::base
