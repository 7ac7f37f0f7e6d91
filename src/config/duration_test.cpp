/*
 * Pins down the texts that parseDuration takes and refuses and the canonical texts that
 * formatDuration gives. Each test walks a table of inputs and expected results, and a failure
 * prints the input so that the row can be found. Error messages are compared in full, so a change
 * of wording in the parser has to be made here too.
 */
#include "config/duration.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tarn::config {
namespace {

constexpr base::Duration kMicro = 1'000;
constexpr base::Duration kMilli = 1'000'000;
constexpr base::Duration kSec = base::kSecond;
constexpr base::Duration kMin = base::kMinute;
constexpr base::Duration kHour = base::kHour;
constexpr base::Duration kMax = std::numeric_limits<base::Duration>::max();
// Its magnitude is one more than kMax, so 9223372036854775808ns parses with a minus sign and is an
// overflow without one.
constexpr base::Duration kMinValue = std::numeric_limits<base::Duration>::min();

TEST(ParseDuration, Valid) {
  // In exact arithmetic 0.3333333333333333333h falls about 0.00000012 ns short of 20 minutes, yet
  // its row expects the full 20 minutes: cutting the exact product down to whole nanoseconds would
  // give one less.
  const struct {
    std::string in;
    base::Duration want;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+0", 0},
      {"0s", 0},
      {"5s", 5 * kSec},
      {"+5s", 5 * kSec},
      {"-1s", -kSec},
      {"750ms", 750 * kMilli},
      {"1500ms", 1500 * kMilli},
      {"1m30s", 90 * kSec},
      {"1.5h", 90 * kMin},
      {"1h2m3s4ms5us6ns", kHour + 2 * kMin + 3 * kSec + 4 * kMilli + 5 * kMicro + 6},
      {"3\xc2\xb5s", 3 * kMicro},  // micro sign
      {"3\xce\xbcs", 3 * kMicro},  // Greek mu
      {"2us", 2 * kMicro},
      {"100ns", 100},
      {".5s", 500 * kMilli},
      {"5.s", 5 * kSec},
      {"1.000000001s", kSec + 1},
      {"1.0000000005s", kSec},  // digits beyond the nanosecond are dropped
      {"0.3333333333333333333h", 20 * kMin},
      {"10s5s", 15 * kSec},  // units may repeat
      {"9223372036854775807ns", kMax},
      {"-9223372036854775808ns", kMinValue},
      {"2562047h47m16.854775807s", kMax},
  };
  for (const auto& c : cases) {
    const auto got = parseDuration(c.in);
    // Ends the test at a row that did not parse, since the next line reads the value.
    ASSERT_TRUE(got.has_value()) << c.in << ": " << got.error().message;
    EXPECT_EQ(*got, c.want) << c.in;
  }
}

TEST(ParseDuration, Invalid) {
  // A value out of range gets the same message as malformed text. In 9223372036854775807ns1ns each
  // part fits but the sum does not; 2562048h is 9223372800 s, above the limit of about
  // 9223372036.85 s.
  const struct {
    std::string in;
    std::string message;
  } cases[] = {
      {"", "time: invalid duration \"\""},
      {"-", "time: invalid duration \"-\""},
      {"5", "time: missing unit in duration \"5\""},
      {"00", "time: missing unit in duration \"00\""},
      {"abc", "time: invalid duration \"abc\""},
      {" 5s", "time: invalid duration \" 5s\""},
      {"5s ", "time: unknown unit \"s \" in duration \"5s \""},
      {"5 s", "time: unknown unit \" s\" in duration \"5 s\""},
      {".s", "time: invalid duration \".s\""},
      {"-.s", "time: invalid duration \"-.s\""},
      {"5d", "time: unknown unit \"d\" in duration \"5d\""},
      {"5S", "time: unknown unit \"S\" in duration \"5S\""},
      {"1s5", "time: missing unit in duration \"1s5\""},
      {"--5s", "time: invalid duration \"--5s\""},
      {"9223372036854775808ns", "time: invalid duration \"9223372036854775808ns\""},
      {"9223372036854775807ns1ns", "time: invalid duration \"9223372036854775807ns1ns\""},
      {"2562048h", "time: invalid duration \"2562048h\""},
      {"99999999999999999999s", "time: invalid duration \"99999999999999999999s\""},
  };
  for (const auto& c : cases) {
    const auto got = parseDuration(c.in);
    // *got is evaluated only when the assertion fails, which is when there is a value to print.
    ASSERT_FALSE(got.has_value()) << c.in << " gave " << *got;
    EXPECT_EQ(got.error().message, c.message) << c.in;
  }
}

TEST(FormatDuration, LikeGoDurationString) {
  // kMinValue has no positive counterpart in a signed 64-bit count, so it cannot be formatted by
  // simply negating it first.
  const struct {
    base::Duration in;
    std::string want;
  } cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {1100, "1.1\xc2\xb5s"},
      {2200 * kMicro, "2.2ms"},
      {3300 * kMilli, "3.3s"},
      {-4 * kMin - 5 * kSec, "-4m5s"},
      {60 * kSec, "1m0s"},
      {10 * kSec, "10s"},
      {2 * kHour, "2h0m0s"},
      {kMax, "2562047h47m16.854775807s"},
      {kMinValue, "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDuration(c.in), c.want) << c.in;
  }
}

}  // namespace
}  // namespace tarn::config
