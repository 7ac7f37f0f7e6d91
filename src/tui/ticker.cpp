#include "tui/ticker.hpp"

#include <algorithm>
#include <chrono>

namespace tarn::tui {

Timers::Timers(base::Clock::time_point start, const std::vector<base::Clock::duration>& periods)
    : periods_(periods) {
  // Every sum below saturates: a period of centuries is one tick never due,
  // not a sum wrapped round into the past that fires on every wake-up.
  for (auto& p : periods_) {
    p = std::max<base::Clock::duration>(p, std::chrono::milliseconds(1));
    next_.push_back(base::deadlineAfter(start, p));
  }
}

base::Clock::time_point Timers::due() const {
  if (next_.empty()) return base::Clock::time_point::max();
  return *std::min_element(next_.begin(), next_.end());
}

bool Timers::take(std::size_t i, base::Clock::time_point now) {
  if (!pending(i, now)) return false;
  // A late take (a stopped process, a busy machine) gives one tick, not a
  // burst of the ones missed.
  next_[i] = base::deadlineAfter(next_[i], periods_[i]);
  if (next_[i] <= now) next_[i] = base::deadlineAfter(now, periods_[i]);
  return true;
}

}  // namespace tarn::tui
