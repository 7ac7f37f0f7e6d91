#pragma once
// Instants, durations and deadlines.
//
// An instant is kept as whole seconds and nanoseconds, so that every date a
// server can write, from year 0001 to 9999, is exact; a count of nanoseconds
// in 64 bits would only reach from 1677 to 2262. Durations are signed 64-bit
// nanosecond counts, and every sum or difference of the two saturates.

#include <chrono>
#include <cstdint>

namespace tarn::base {

using Nanos = std::chrono::nanoseconds;

// Durations are signed 64-bit nanosecond counts.
using Duration = std::int64_t;
inline constexpr Duration kMillisecond = 1'000'000;
inline constexpr Duration kSecond = 1'000'000'000;
inline constexpr Duration kMinute = 60 * kSecond;
inline constexpr Duration kHour = 60 * kMinute;

// Seconds from 0001-01-01T00:00:00Z to the Unix epoch.
inline constexpr std::int64_t kUnixFromYearOne = 62'135'596'800;

// An instant on the UTC time line. The zero value is 0001-01-01T00:00:00Z,
// the time a Komari server writes for a time that was never set.
class Time {
 public:
  constexpr Time() = default;

  // The instant `seconds` and `nanos` after 1970-01-01T00:00:00Z (before it
  // when negative); `nanos` may be any count and is carried into the seconds.
  static Time fromUnix(std::int64_t seconds, std::int64_t nanos = 0);
  // The instant of a system clock reading.
  static Time fromSystem(std::chrono::system_clock::time_point t);

  // Whole seconds since the Unix epoch, rounded down.
  constexpr std::int64_t unixSeconds() const { return seconds_; }
  // Nanoseconds past unixSeconds(), 0 to 999,999,999.
  constexpr std::int32_t nanosecond() const { return nanos_; }
  constexpr bool isZero() const { return *this == Time{}; }

  friend constexpr auto operator<=>(const Time&, const Time&) = default;
  friend constexpr bool operator==(const Time&, const Time&) = default;

 private:
  std::int64_t seconds_ = -kUnixFromYearOne;
  std::int32_t nanos_ = 0;
};

// a - b as a duration, held at the ends of the Duration range when the two
// lie further apart than about 292 years.
Duration operator-(const Time& a, const Time& b);
// t moved by d.
Time operator+(const Time& t, Duration d);

// A std::chrono duration as a Duration, held at the ends of its range.
template <class Rep, class Period>
constexpr Duration toDuration(std::chrono::duration<Rep, Period> d) {
  using Wide = std::chrono::duration<long double, std::nano>;
  const long double ns = std::chrono::duration_cast<Wide>(d).count();
  if (ns >= static_cast<long double>(Nanos::max().count())) return Nanos::max().count();
  if (ns <= static_cast<long double>(Nanos::min().count())) return Nanos::min().count();
  return std::chrono::duration_cast<Nanos>(d).count();
}

template <class Rep, class Period>
Time operator+(const Time& t, std::chrono::duration<Rep, Period> d) {
  return t + toDuration(d);
}
template <class Rep, class Period>
Time operator-(const Time& t, std::chrono::duration<Rep, Period> d) {
  const Duration n = toDuration(d);
  // Negating the most negative count would overflow; one nanosecond less is
  // as good at that distance.
  return t + (n == Nanos::min().count() ? Nanos::max().count() : -n);
}
template <class Rep, class Period>
Time& operator+=(Time& t, std::chrono::duration<Rep, Period> d) {
  return t = t + d;
}

// The current time from the system clock.
Time now();

// The calendar fields of an instant seen at a fixed offset from UTC.
struct Civil {
  std::int64_t year = 1;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::int32_t nanosecond = 0;
  int weekday = 1;  // 0 is Sunday
};
Civil civil(const Time& t, int offsetSeconds);

// Days from 1970-01-01 to the given proleptic Gregorian date, which must be a
// real one (month 1 to 12, day within the month).
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
// Whether `day` exists in that month of that year.
bool validDate(std::int64_t year, int month, int day);

// An instant together with the zone offset it was written in.
struct Timestamp {
  Time instant{};          // the zero value is 0001-01-01T00:00:00Z
  int offsetSeconds = 0;   // the offset the text was written with (Z is 0)

  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// The steady clock that deadlines and timers run on.
using Clock = std::chrono::steady_clock;

// d as a clock duration, held at the clock's range.
Clock::duration clockDuration(Duration d);
// `from` moved by `d`, held at the clock's first or last instant instead of
// wrapping round: a time-out of a few centuries is simply one never reached.
Clock::time_point deadlineAfter(Clock::time_point from, Clock::duration d);

}  // namespace tarn::base
