#include "tui/ticker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>

#include "base/time.hpp"

namespace tarn::tui {
namespace {

TEST(Timers, APeriodOfCenturiesNeverTicks) {
  // The longest duration text: added to the clock, it must saturate instead
  // of wrapping into the past, where the timer would fire on every wake-up.
  const auto longest = base::clockDuration(std::numeric_limits<base::Duration>::max());
  const auto ctx = base::Context::withCancel(base::Context::background());
  auto notifier = std::make_shared<state::Notifier>();
  Timers timers(ctx, {longest, std::chrono::milliseconds(1), base::Clock::duration::max()},
                notifier);
  int fastTicks = 0;
  unsigned long long seen = notifier->generation();
  while (fastTicks < 20) {
    const auto next = notifier->waitNewer(seen, base::Clock::now() + std::chrono::seconds(10));
    ASSERT_NE(next, seen) << "no timer ticked";
    seen = next;
    EXPECT_FALSE(timers.take(0)) << "after " << fastTicks << " ticks of the fast timer";
    EXPECT_FALSE(timers.take(2)) << "after " << fastTicks << " ticks of the fast timer";
    if (timers.take(1)) ++fastTicks;
  }
  ctx.cancel();
  timers.join();
}

}  // namespace
}  // namespace tarn::tui
