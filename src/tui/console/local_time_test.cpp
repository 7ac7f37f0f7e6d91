#include "tui/console/local_time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "testing/test_support.hpp"

namespace tarn::tui::console {
namespace {

// Sets TZ for the test's length and makes the C runtime read it.
class Zone {
 public:
  explicit Zone(const char* zone) : env_("TZ", std::string(zone)) { tzset(); }
  ~Zone() { tzset(); }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;

 private:
  base::testing::ScopedEnv env_;
};

base::Time at(int y, unsigned mo, unsigned d, int h) {
  using namespace std::chrono;
  return base::Time::fromUnix(
      sys_seconds(sys_days(year{y} / month{mo} / day{d}) + hours{h}).time_since_epoch().count());
}

// Far from the epoch (Windows' own conversion takes 1970 to 3000 only) and
// next to it, in a zone nine hours east of UTC without daylight saving.
TEST(LocalTime, EveryYearInAFixedZone) {
  const Zone zone("XST-9");
  const struct {
    const char* name;
    base::Time t;
    int year, month, day, hour, weekday;
  } cases[] = {
      {"year one, a Monday", at(1, 1, 1, 0), 1, 1, 1, 9, 1},
      {"1700, a Monday", at(1700, 3, 1, 0), 1700, 3, 1, 9, 1},
      {"the evening before the epoch", at(1969, 12, 31, 20), 1970, 1, 1, 5, 4},
      {"the epoch", at(1970, 1, 1, 0), 1970, 1, 1, 9, 4},
      {"2024 leap day", at(2024, 2, 29, 16), 2024, 3, 1, 1, 5},
      {"3000's last evening", at(3000, 12, 31, 20), 3001, 1, 1, 5, 4},
      {"9999's last day, a Friday", at(9999, 12, 31, 10), 9999, 12, 31, 19, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::tm p = localTime(c.t);
    EXPECT_EQ(p.tm_year + 1900, c.year);
    EXPECT_EQ(p.tm_mon + 1, c.month);
    EXPECT_EQ(p.tm_mday, c.day);
    EXPECT_EQ(p.tm_hour, c.hour);
    EXPECT_EQ(p.tm_wday, c.weekday);
  }
}

}  // namespace
}  // namespace tarn::tui::console
