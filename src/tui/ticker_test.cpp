#include "tui/ticker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "base/time.hpp"

namespace tarn::tui {
namespace {

using namespace std::chrono_literals;

const base::Clock::time_point kStart{std::chrono::hours(24 * 365 * 50)};

TEST(Timers, APeriodOfCenturiesNeverTicks) {
  // The longest duration text: added to the clock, it must saturate instead
  // of wrapping into the past, where the timer would fire on every wake-up.
  const auto longest = base::clockDuration(std::numeric_limits<base::Duration>::max());
  Timers timers(kStart, {longest, 1ms, base::Clock::duration::max()});
  for (int tick = 1; tick <= 20; ++tick) {
    const auto now = kStart + tick * 1ms;
    EXPECT_EQ(timers.due(), now) << "tick " << tick;
    EXPECT_TRUE(timers.take(1, now)) << "tick " << tick;
    EXPECT_FALSE(timers.take(0, now)) << "tick " << tick;
    EXPECT_FALSE(timers.take(2, now)) << "tick " << tick;
  }
  const auto centuryLater = kStart + std::chrono::hours(24 * 365 * 100);
  EXPECT_FALSE(timers.pending(0, centuryLater));
  EXPECT_FALSE(timers.pending(2, centuryLater));
}

TEST(Timers, ALateTakeGivesOneTickAndTheNextAPeriodLater) {
  Timers timers(kStart, {5s, 300ms});
  EXPECT_EQ(timers.due(), kStart + 300ms);
  EXPECT_FALSE(timers.take(0, kStart + 4999ms));
  // Due at 5 s; taken on time, the next falls at 10 s whenever it is taken.
  EXPECT_TRUE(timers.take(0, kStart + 5s + 10ms));
  EXPECT_FALSE(timers.take(0, kStart + 5s + 10ms));
  EXPECT_TRUE(timers.pending(0, kStart + 10s));
  // Taken twelve periods late: one tick, then a period after the late take.
  const auto late = kStart + 70s;
  EXPECT_TRUE(timers.take(0, late));
  EXPECT_FALSE(timers.take(0, late));
  EXPECT_FALSE(timers.pending(0, late + 4999ms));
  EXPECT_TRUE(timers.pending(0, late + 5s));
}

TEST(Timers, NoTimersAreNeverDue) {
  EXPECT_EQ(Timers(kStart, {}).due(), base::Clock::time_point::max());
}

}  // namespace
}  // namespace tarn::tui
