/*
 * Checks the Time, calendar and deadline helpers against fixed values: seconds since 1970 to
 * calendar fields and back, date validation, nanosecond carry, and arithmetic that clamps at the
 * ends of its range instead of wrapping. The tests share only the two 64-bit limits below and keep
 * no state between them, so they can run in any order. The deadline tests read the running clock,
 * and so compare relative to the value read or with a wide margin.
 */
#include "base/time.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/context.hpp"

namespace tarn::base {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(Time, ZeroIsTheFirstInstantOfYearOne) {
  const Civil c = civil(Time{}, 0);
  EXPECT_EQ(c.year, 1);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.hour, 0);
  EXPECT_EQ(c.weekday, 1);  // a Monday
  EXPECT_TRUE(Time{}.isZero());
  // 719162 days of 86400 seconds lie between the first day of year 1 and 1 January 1970.
  EXPECT_EQ(Time{}.unixSeconds(), -62'135'596'800);
  EXPECT_FALSE(Time::fromUnix(0).isZero()) << "1970 is an ordinary date";
}

// Two rows, in 2301 and 1677, lie outside what a signed 64-bit count of nanoseconds from 1970 can
// reach, so they fail if Time is ever reduced to one such count. The last row steps back into year
// 0, so the year must not be clamped at 1.
TEST(Time, CalendarFieldsAcrossTheWholeRange) {
  struct Case {
    std::int64_t unix;
    int offset;
    std::int64_t year;
    // The weekday counts from 0 for Sunday.
    int month, day, hour, minute, second, weekday;
  };
  // Values from `date -u -d @SECONDS '+%Y %m %d %H %M %S %w'`.
  const Case cases[] = {
      {0, 0, 1970, 1, 1, 0, 0, 0, 4},
      {-1, 0, 1969, 12, 31, 23, 59, 59, 3},
      {253'402'300'799, 0, 9999, 12, 31, 23, 59, 59, 5},
      {10'445'328'000, 0, 2301, 1, 1, 0, 0, 0, 2},
      {-9'223'372'037, 0, 1677, 9, 21, 0, 12, 43, 2},
      {951'782'400, 0, 2000, 2, 29, 0, 0, 0, 2},
      {-2'203'891'200, 0, 1900, 3, 1, 0, 0, 0, 4},
      // An offset moves the calendar fields, not the instant.
      {0, 5 * 3600 + 45 * 60, 1970, 1, 1, 5, 45, 0, 4},
      {0, -(9 * 3600 + 30 * 60), 1969, 12, 31, 14, 30, 0, 3},
      {-62'135'596'800, -3600, 0, 12, 31, 23, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Civil got = civil(Time::fromUnix(c.unix), c.offset);
    EXPECT_EQ(got.year, c.year) << c.unix;
    EXPECT_EQ(got.month, c.month) << c.unix;
    EXPECT_EQ(got.day, c.day) << c.unix;
    EXPECT_EQ(got.hour, c.hour) << c.unix;
    EXPECT_EQ(got.minute, c.minute) << c.unix;
    EXPECT_EQ(got.second, c.second) << c.unix;
    EXPECT_EQ(got.weekday, c.weekday) << c.unix;
    // The way back is checked only at offset 0: shifted fields give local seconds, so the 5:45 row
    // would yield 20700, not 0.
    if (c.offset == 0) {
      EXPECT_EQ(daysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 +
                    c.second,
                c.unix);
    }
  }
}

TEST(Time, ValidDates) {
  // 2000 divides by 400 and is a leap year; 1900 divides by 100 only and is not.
  EXPECT_TRUE(validDate(2000, 2, 29));
  EXPECT_FALSE(validDate(1900, 2, 29));
  EXPECT_TRUE(validDate(2024, 2, 29));
  EXPECT_FALSE(validDate(2023, 2, 29));
  EXPECT_FALSE(validDate(2023, 4, 31));
  EXPECT_FALSE(validDate(2023, 13, 1));
  EXPECT_FALSE(validDate(2023, 0, 1));
  EXPECT_FALSE(validDate(2023, 1, 0));
  EXPECT_TRUE(validDate(9999, 12, 31));
}

TEST(Time, NanosecondsCarryIntoSeconds) {
  const Time t = Time::fromUnix(10, -1);
  EXPECT_EQ(t.unixSeconds(), 9);
  EXPECT_EQ(t.nanosecond(), 999'999'999);
  // -1 s plus 2.5 s is 1.5 s: second 1 and 500'000'000 ns.
  EXPECT_EQ(Time::fromUnix(-1, 2'500'000'000).unixSeconds(), 1);
  EXPECT_EQ(Time::fromUnix(-1, 2'500'000'000).nanosecond(), 500'000'000);
  EXPECT_LT(Time::fromUnix(9, 999'999'999), Time::fromUnix(10));
  EXPECT_LT(Time{}, Time::fromUnix(0));
}

TEST(Time, DifferencesAndSumsSaturate) {
  const Time year1{};
  const Time year9999 = Time::fromUnix(253'402'300'799);
  // The span is about 315 billion seconds, while 64-bit nanoseconds hold about 9.2 billion.
  EXPECT_EQ(year9999 - year1, kMax);
  EXPECT_EQ(year1 - year9999, kMin);
  EXPECT_EQ(Time::fromUnix(1, 5) - Time::fromUnix(0, 10), 999'999'995);
  EXPECT_EQ(Time::fromUnix(0, 10) - Time::fromUnix(1, 5), -999'999'995);
  EXPECT_EQ(Time::fromUnix(100) + (-kSecond / 2), Time::fromUnix(99, 500'000'000));
  EXPECT_EQ(Time::fromUnix(kMax) + kMax, Time::fromUnix(kMax, 999'999'999));
  EXPECT_EQ((Time::fromUnix(kMin) + kMin).unixSeconds(), kMin);
}

TEST(Deadline, SaturatesAtTheEndsOfTheClock) {
  const auto now = Clock::now();
  EXPECT_EQ(deadlineAfter(now, Clock::duration::max()), Clock::time_point::max());
  // Starting before the clock's epoch makes adding the minimum duration overflow downwards; from a
  // positive time it would still fit.
  const Clock::time_point early(-std::chrono::seconds(1));
  EXPECT_EQ(deadlineAfter(early, Clock::duration::min()), Clock::time_point::min());
  EXPECT_EQ(deadlineAfter(now, std::chrono::seconds(1)), now + std::chrono::seconds(1));
  EXPECT_EQ(clockDuration(kMax), std::chrono::duration_cast<Clock::duration>(Nanos(kMax)));
  EXPECT_EQ(clockDuration(3 * kSecond), std::chrono::seconds(3));
}

TEST(Deadline, TheLongestTimeoutIsNotAlreadyPast) {
  // 2562047h47m16.854775807s, the longest duration text there is.
  const auto ctx = Context::withTimeout(Context::background(), clockDuration(kMax));
  EXPECT_FALSE(ctx.done());
  // ASSERT stops the test here, because the next line dereferences the optional.
  ASSERT_TRUE(ctx.remaining().has_value());
  // kMax is about 292 years, so 200 leaves room for a deadline clamped at the clock's end.
  EXPECT_GT(*ctx.remaining(), std::chrono::hours(24 * 365 * 200));
  EXPECT_FALSE(ctx.waitUntil(Clock::now() + std::chrono::milliseconds(1)));
  const auto past = Context::withTimeout(Context::background(), Clock::duration::min());
  EXPECT_TRUE(past.done());
  // Once the deadline has passed, the remaining time is negative, not cut off at zero.
  EXPECT_LT(*past.remaining(), Clock::duration::zero());
}

}  // namespace
}  // namespace tarn::base
