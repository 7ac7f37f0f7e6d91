/*
 * Checks the record texts against fixed values, mostly as rows that pair a result with the text
 * wanted. The time tests hold a ZoneGuard while they format, because those texts depend on the
 * local zone. Expiry is tested relative to one fixed instant passed in as now, so the results
 * don't depend on the clock. The core and login tests build small records in code and compare the
 * text directly.
 */
#include "tui/state/record_format.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "komari/timestamp.hpp"
#include "tui/draw/draw_testing.hpp"

namespace tarn::tui::state {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// 2024-03-05T07:08:09Z
const base::Time kInstant = base::Time::fromUnix(1709622489);

komari::NullTime valid(base::Time t) { return {base::Timestamp{t, 0}, true}; }

// The time a server wrote as `text`.
komari::NullTime at(const char* text) {
  // A text that fails to parse is reported here, yet the test goes on with a default timestamp so
  // the remaining rows still run. The result is marked valid either way, since expiryText would
  // otherwise stop at "-" before looking at the date.
  const auto ts = komari::parseTimestamp(text);
  EXPECT_TRUE(ts.has_value()) << text;
  return {ts.value_or(base::Timestamp{}), true};
}

TEST(NullTimes, ShowLocalTimeOrADash) {
  testing::ZoneGuard utc("UTC");
  struct Row {
    const char* name;
    std::string got;
    std::string want;
  };
  // The texts are made while this table is initialised, so the zone guard has to stand above it.
  const Row rows[] = {
      {"time text", timeText(valid(kInstant)), "2024-03-05 07:08:09"},
      {"time text not valid", timeText(komari::NullTime{}), "-"},
      {"time text at the epoch is a time", timeText(valid(base::Time::fromUnix(0))),
       "1970-01-01 00:00:00"},
      {"nullable date time", nullableDateTime(valid(kInstant)), "03-05 07:08"},
      {"nullable date time not valid", nullableDateTime(komari::NullTime{}), "-"},
      {"chart label", chartTimeLabel(valid(kInstant)), "03-05 07:08"},
      {"chart label not valid", chartTimeLabel(komari::NullTime{}), "-"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.got, row.want) << row.name;
  }
}

TEST(NullTimes, FollowTheZone) {
  testing::ZoneGuard zone("XST-9");  // nine hours east of UTC, no daylight saving
  EXPECT_EQ(timeText(valid(kInstant)), "2024-03-05 16:08:09");
  // 07:08 UTC plus eight hours is 15:08, and nine more for the zone pass midnight, so the day must
  // change with the hour.
  EXPECT_EQ(nullableDateTime(valid(kInstant + hours{8})), "03-06 00:08");
}

TEST(ExpiryText, CountsDaysLeft) {
  const base::Time now = kInstant;
  const auto node = [](double price, komari::NullTime expiry) {
    komari::Node n;
    n.Price = price;
    n.ExpiredAt = expiry;
    return n;
  };
  struct Row {
    const char* name;
    komari::Node node;
    std::string want;
  };
  // The rows sit on both sides of each limit. One second below 7300 days divides to 7299 whole
  // days with a remainder, which rounds up to "7300d", while the full 7300 days already reads
  // "lifetime". A price of 0 still counts days, as only a negative one is free.
  const Row rows[] = {
      {"free even when expired", node(-1, valid(now - hours{48})), "free"},
      {"free without a date", node(-0.5, komari::NullTime{}), "free"},
      {"no date", node(5, komari::NullTime{}), "-"},
      {"expired", node(5, valid(now - nanoseconds{1})), "expired"},
      {"due now is today", node(5, valid(now)), "today"},
      {"23 hours 59 minutes", node(5, valid(now + hours{23} + minutes{59})), "today"},
      {"exactly a day", node(5, valid(now + hours{24})), "1d"},
      {"a day and a second", node(5, valid(now + hours{24} + seconds{1})), "2d"},
      {"thirty days", node(0, valid(now + hours{24 * 30})), "30d"},
      {"just below twenty years", node(5, valid(now + hours{24 * 7300} - seconds{1})), "7300d"},
      {"twenty years", node(5, valid(now + hours{24 * 7300})), "lifetime"},
      {"far future", node(5, valid(base::Time::fromUnix(0) + hours{24 * 365 * 250})), "lifetime"},
      {"far past", node(5, valid(base::Time::fromUnix(0) - hours{24 * 365 * 250})), "expired"},
      {"year 9999, a lifetime plan", node(5, at("9999-12-31T23:59:59Z")), "lifetime"},
      {"past 2262", node(5, at("2299-01-01T00:00:00Z")), "lifetime"},
      {"before 1677", node(5, at("1600-01-01T00:00:00+14:00")), "expired"},
      {"year 0001, the zero time", node(5, at("0001-01-01T00:00:00Z")), "expired"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(expiryText(row.node, now), row.want) << row.name;
  }
}

TEST(CoreText, ShowsWhatIsKnown) {
  const auto node = [](std::int64_t logical, std::int64_t physical) {
    komari::Node n;
    n.CPUCores = logical;
    n.CPUPhysicalCores = physical;
    return n;
  };
  EXPECT_EQ(coreText(node(8, 4)), "8/4");
  EXPECT_EQ(coreText(node(8, 0)), "8");
  EXPECT_EQ(coreText(node(0, 4)), "4");
  EXPECT_EQ(coreText(node(0, 0)), "-");
  // A negative count is treated as unknown, just like 0.
  EXPECT_EQ(coreText(node(-2, 4)), "4");
}

TEST(AuthText, ReadsTheLogin) {
  // One record is changed step by step, so each check builds on the fields set before it. A name
  // alone still gives "guest", because LoggedIn is tested first.
  komari::MeInfo me;
  EXPECT_EQ(authText(me), "guest");
  me.Username = "bob";
  EXPECT_EQ(authText(me), "guest");
  me.LoggedIn = true;
  EXPECT_EQ(authText(me), "auth:bob");
  me.Username = " bob ";
  // Trimming only decides whether the name is blank; a name with other characters is shown with
  // its spaces.
  EXPECT_EQ(authText(me), "auth: bob ");
  me.Username = " \t";
  EXPECT_EQ(authText(me), "auth:api-key");
  me.Username.clear();
  EXPECT_EQ(authText(me), "auth:api-key");
}

}  // namespace
}  // namespace tarn::tui::state
