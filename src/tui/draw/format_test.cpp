/*
 * Checks the value formatters against exact texts and numbers, mostly through tables whose row
 * name is printed when a check fails. The time tests share one fixed instant and hold a ZoneGuard,
 * because the expected texts depend on the process's time zone. The guard must exist before a
 * formatter runs, and it puts the previous zone back when the test ends.
 */
#include "tui/draw/format.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "tui/draw/draw_testing.hpp"

namespace tarn::tui::draw {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// 2024-03-05T07:08:09Z
const base::Time kInstant = base::Time::fromUnix(1709622489);

TEST(BytesIEC, UsesUnitsOf1024) {
  struct Row {
    const char* name;
    std::int64_t n;
    std::string want;
  };
  // The rows sit where the format changes: 1023 is still bytes, 1024 is the first KiB. 123456789
  // is 117.7 MiB and loses its decimals from 100 up. The most negative count has the magnitude
  // 2^63, which is 8192 times 2^50.
  const Row rows[] = {
      {"zero", 0, "0 B"},
      {"below a kibibyte", 1023, "1023 B"},
      {"one kibibyte", 1024, "1.00 KiB"},
      {"one and a half", 1536, "1.50 KiB"},
      {"ten mebibytes", 10485760, "10.0 MiB"},
      {"three digits", 123456789, "118 MiB"},
      {"rounds up into the next hundred", 1048575, "1024 KiB"},
      {"negative", -2048, "-2.00 KiB"},
      {"negative bytes", -5, "-5 B"},
      {"2^60 stays in PiB", std::int64_t{1} << 60, "1024 PiB"},
      {"most negative", std::numeric_limits<std::int64_t>::min(), "-8192 PiB"},
      {"gibibytes", std::int64_t{5} << 30, "5.00 GiB"},
      {"tebibytes", std::int64_t{42} << 40, "42.0 TiB"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(bytesIEC(row.n), row.want) << row.name;
  }
}

TEST(SpeedAndUsage, BuildOnBytesIEC) {
  EXPECT_EQ(speedIEC(1536), "1.50 KiB/s");
  EXPECT_EQ(speedIEC(0), "0 B/s");
  EXPECT_EQ(usageCompact(1024, 2048), "1.00 KiB/2.00 KiB");
  // The total alone decides on the dash; 0 used of 10 below is still written out.
  EXPECT_EQ(usageCompact(5, 0), "-");
  EXPECT_EQ(usageCompact(0, -1), "-");
  EXPECT_EQ(usageCompact(0, 10), "0 B/10 B");
}

TEST(DurationCompact, PicksTwoUnits) {
  struct Row {
    const char* name;
    std::int64_t seconds;
    std::string want;
  };
  // Smaller units are cut, not rounded: 119 seconds is "1m", and the 59 seconds in the days row
  // vanish. A second unit of 0 is still shown, as in "1h 0m".
  const Row rows[] = {
      {"zero", 0, "0s"},
      {"59 seconds", 59, "59s"},
      {"a minute", 60, "1m"},
      {"minutes drop seconds", 119, "1m"},
      {"an hour", 3600, "1h 0m"},
      {"a second less than a day", 86399, "23h 59m"},
      {"a day", 86400, "1d 0h"},
      {"days and hours", 3 * 86400 + 5 * 3600 + 59, "3d 5h"},
      {"negative", -5, "0s"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(durationCompact(row.seconds), row.want) << row.name;
  }
}

TEST(Timestamps, ShowLocalTime) {
  // The rows call the formatters while the table is built, so the zone has to be set before it.
  testing::ZoneGuard utc("UTC");
  struct Row {
    const char* name;
    std::string got;
    std::string want;
  };
  // Half a second before the epoch. Rounding down gives 23:59:59, where cutting towards zero would
  // give 00:00:00.
  const base::Time beforeEpoch = base::Time::fromUnix(0, -500'000'000);
  // base::Time{} and the epoch are different instants: the first shows "-", the second is
  // formatted like other times. The 3600 in the Timestamp does not move the clock, since only its
  // instant is used.
  const Row rows[] = {
      {"short time", shortTime(kInstant), "07:08:09"},
      {"short date", shortDate(kInstant), "2024-03-05"},
      {"short time of zero", shortTime(base::Time{}), "-"},
      {"short date of zero", shortDate(base::Time{}), "-"},
      {"short time of the epoch", shortTime(base::Time::fromUnix(0)), "00:00:00"},
      {"short date of the epoch", shortDate(base::Time::fromUnix(0)), "1970-01-01"},
      {"short time of timestamp", shortTime(base::Timestamp{kInstant, 3600}), "07:08:09"},
      {"short date of zero timestamp", shortDate(base::Timestamp{}), "-"},
      {"fractions are cut", shortTime(kInstant + nanoseconds{999'999'999}), "07:08:09"},
      {"before the epoch rounds down", shortTime(beforeEpoch), "23:59:59"},
      {"date and time", localDateTime(kInstant), "2024-03-05 07:08:09"},
      {"date and time at the epoch", localDateTime(base::Time::fromUnix(0)), "1970-01-01 00:00:00"},
      {"date and time of zero", localDateTime(base::Time{}), "0001-01-01 00:00:00"},
      {"month, day, hour and minute", localMonthDayTime(kInstant), "03-05 07:08"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.got, row.want) << row.name;
  }
}

TEST(Timestamps, FollowTheZone) {
  testing::ZoneGuard zone("XST-9");  // nine hours east of UTC, no daylight saving
  EXPECT_EQ(shortTime(kInstant), "16:08:09");
  EXPECT_EQ(shortDate(kInstant + hours{17}), "2024-03-06");
  EXPECT_EQ(localDateTime(kInstant), "2024-03-05 16:08:09");
  // Eight hours on it is 15:08 UTC, still the 5th, but 00:08 on the 6th in this zone, so the day
  // must come from local time.
  EXPECT_EQ(localMonthDayTime(kInstant + hours{8}), "03-06 00:08");
}

TEST(TrafficPercent, CountsByLimitType) {
  struct Row {
    const char* name;
    std::int64_t limit;
    const char* type;
    double want;
  };
  // up 30, down 10
  const Row rows[] = {
      {"up", 100, "up", 30},
      {"upper case", 100, "UP", 30},
      {"down", 100, "Down", 10},
      {"max", 100, "max", 30},
      {"min", 100, "min", 10},
      {"sum", 100, "sum", 40},
      {"empty type sums", 100, "", 40},
      {"unknown type sums", 200, "both", 20},
      {"limit 0", 0, "up", 0},
      {"negative limit", -5, "up", 0},
      {"limit 1", 1, "up", 3000},
  };
  for (const Row& row : rows) {
    EXPECT_DOUBLE_EQ(trafficPercent(30, 10, row.limit, row.type), row.want) << row.name;
  }
  // Counters at the top of the range: a wrapped sum would come out negative.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // The saturated sum is kMax itself, so the share is exactly 100.
  EXPECT_DOUBLE_EQ(trafficPercent(kMax, kMax, kMax, "sum"), 100);
}

TEST(SmallHelpers, PercentFirstNonZeroValueOr) {
  EXPECT_DOUBLE_EQ(percent(1, 4), 25);
  EXPECT_DOUBLE_EQ(percent(1, 3), 100.0 / 3.0);
  EXPECT_DOUBLE_EQ(percent(1, 0), 0);
  EXPECT_DOUBLE_EQ(percent(1, -5), 0);
  // Only the total is guarded; a negative part keeps its sign.
  EXPECT_DOUBLE_EQ(percent(-1, 4), -25);
  EXPECT_EQ(firstNonZero(3, 7), 3);
  EXPECT_EQ(firstNonZero(0, 7), 7);
  EXPECT_EQ(firstNonZero(-1, 7), -1);
  EXPECT_EQ(valueOr("x", "-"), "x");
  EXPECT_EQ(valueOr(" x ", "-"), " x ");
  EXPECT_EQ(valueOr("", "-"), "-");
  EXPECT_EQ(valueOr(" \t\n", "-"), "-");
  // U+3000 is the ideographic space, so blank means more than the ASCII blanks.
  EXPECT_EQ(valueOr("\u3000", "-"), "-");
}

}  // namespace
}  // namespace tarn::tui::draw
