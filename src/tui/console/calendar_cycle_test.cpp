/*
 * Checks that cyclesInto brings an instant into a 400-year window by whole cycles, and that a
 * cycle of 146,097 days leaves month, day and weekday unchanged. The dates come from std::chrono's
 * calendar, so the arithmetic is held against an independent one.
 */
#include "tui/console/calendar_cycle.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace tarn::tui::console {
namespace {

// Midnight UTC at the start of the given day, in Unix seconds; negative before 1970.
std::int64_t unixOf(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return sys_seconds(sys_days(year{y} / month{m} / day{d})).time_since_epoch().count();
}

TEST(CalendarCycle, MovesIntoTheWindowByWholeCycles) {
  const std::int64_t first = unixOf(2000, 1, 1);
  const struct {
    const char* name;
    std::int64_t at;
    // Cycles to add, not to subtract: year 1 lies 1999 years before 2000, so it takes 5 cycles and
    // lands in 2001.
    std::int64_t want;
  } cases[] = {
      {"year one", unixOf(1, 1, 1), 5},
      {"a second before the epoch", -1, 1},
      {"the window's first second", first, 0},
      {"a second before the window", first - 1, 1},
      {"the window's last second", unixOf(2400, 1, 1) - 1, 0},
      {"the window's end", unixOf(2400, 1, 1), -1},
      {"year 9999", unixOf(9999, 12, 31) + 86'399, -19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t cycles = cyclesInto(c.at, first);
    EXPECT_EQ(cycles, c.want);
    const std::int64_t moved = c.at + cycles * kSecondsPer400Years;
    EXPECT_GE(moved, first);
    EXPECT_LT(moved, first + kSecondsPer400Years);
  }
}

TEST(CalendarCycle, ACycleKeepsTheDateAndTheWeekday) {
  using namespace std::chrono;
  // 1600 and 2024 are leap years and take February 29; 9599 moves to 9999.
  for (const int y : {1, 1600, 1969, 2024, 9599}) {
    SCOPED_TRACE(y);
    // A leap day where there is one: the hardest date to keep.
    const sys_days day = year{y}.is_leap() ? sys_days(year{y} / February / 29)
                                           : sys_days(year{y} / March / 1);
    const sys_days later = day + days{146'097};
    const year_month_day a{day};
    const year_month_day b{later};
    EXPECT_EQ(int(b.year()) - int(a.year()), 400);
    EXPECT_EQ(a.month(), b.month());
    EXPECT_EQ(a.day(), b.day());
    EXPECT_EQ(weekday(day), weekday(later));
  }
}

}  // namespace
}  // namespace tarn::tui::console
