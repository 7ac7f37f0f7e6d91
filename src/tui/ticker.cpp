#include "tui/ticker.hpp"

#include <algorithm>
#include <chrono>

namespace tarn::tui {

using namespace tui::state;

Timers::Timers(base::Context ctx, const std::vector<base::Clock::duration>& periods,
               std::shared_ptr<Notifier> notifier)
    : notifier_(std::move(notifier)), fired_(periods.size()) {
  std::vector<base::Clock::duration> p = periods;
  for (auto& d : p) d = std::max<base::Clock::duration>(d, std::chrono::milliseconds(1));
  thread_ = std::thread([this, ctx, p] { run(ctx, p); });
}

void Timers::run(base::Context ctx, std::vector<base::Clock::duration> periods) {
  std::vector<base::Clock::time_point> next;
  const auto start = base::Clock::now();
  // Every sum below saturates: a period of centuries is one tick never due,
  // not a sum wrapped round into the past that fires on every wake-up.
  for (const auto& p : periods) next.push_back(base::deadlineAfter(start, p));
  for (;;) {
    const auto wake = next.empty() ? start + std::chrono::hours(24 * 365)
                                   : *std::min_element(next.begin(), next.end());
    if (ctx.waitUntil(wake)) {
      notifier_->notify();
      return;
    }
    const auto now = base::Clock::now();
    bool fired = false;
    for (std::size_t i = 0; i < next.size(); ++i) {
      if (now < next[i]) continue;
      fired_[i].store(true);
      fired = true;
      // A late wake-up (a stopped process, a busy machine) gives one tick,
      // not a burst of the ones missed.
      next[i] = base::deadlineAfter(next[i], periods[i]);
      if (next[i] <= now) next[i] = base::deadlineAfter(now, periods[i]);
    }
    if (fired) notifier_->notify();
  }
}

}  // namespace tarn::tui
