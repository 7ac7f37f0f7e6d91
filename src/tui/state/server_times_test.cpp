// Dates as servers write them, shown in the local time of several zones,
// checked against a table worked out independently by Python's datetime.
#include <gtest/gtest.h>

#include <string>

#include "komari/timestamp.hpp"
#include "tui/draw/draw_testing.hpp"
#include "tui/state/record_format.hpp"

namespace tarn::tui::state {
namespace {

struct ServerTime {
  const char* text;  // as the server wrote it
  const char* zone;  // the machine's time zone
  const char* want;  // the local date and time it names
};

constexpr ServerTime kServerTimes[] = {
#include "tui/state/server_times.inc"
};

TEST(ServerTimes, ShowTheLocalTimeTheyName) {
#ifdef _WIN32
  GTEST_SKIP() << "the zones are named as in the IANA time zone database, which Windows lacks";
#endif
  int wrong = 0;
  for (const ServerTime& row : kServerTimes) {
    testing::ZoneGuard zone(row.zone);
    const auto ts = komari::parseTimestamp(row.text);
    ASSERT_TRUE(ts.has_value()) << row.text;
    const std::string got = timeText(komari::NullTime{*ts, true});
    if (got != row.want) ++wrong;
    EXPECT_EQ(got, row.want) << row.text << " in " << row.zone;
  }
  EXPECT_EQ(wrong, 0) << "of " << std::size(kServerTimes);
}

TEST(ServerTimes, ComeBackAsWritten) {
  // The text comes back as it was written, apart from the separator, the
  // decimal sign and the fraction's trailing zeros; no zone is involved.
  for (const ServerTime& row : kServerTimes) {
    const auto ts = komari::parseTimestamp(row.text);
    ASSERT_TRUE(ts.has_value()) << row.text;
    const auto again = komari::parseTimestamp(komari::formatTimestamp(*ts));
    ASSERT_TRUE(again.has_value()) << row.text;
    EXPECT_EQ(*again, *ts) << row.text;
  }
}

}  // namespace
}  // namespace tarn::tui::state
