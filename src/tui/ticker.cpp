#include "tui/ticker.hpp"

#include <algorithm>
#include <chrono>

namespace tarn::tui {

Ticker::Ticker(base::Clock::duration period, std::shared_ptr<Notifier> notifier)
    : notifier_(std::move(notifier)) {
  period = std::max<base::Clock::duration>(period, std::chrono::milliseconds(1));
  thread_ = std::thread([this, period] { run(period); });
}

Ticker::~Ticker() { stop(); }

void Ticker::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Ticker::run(base::Clock::duration period) {
  auto next = base::Clock::now() + period;
  std::unique_lock lock(mu_);
  for (;;) {
    if (cv_.wait_until(lock, next, [&] { return stopping_; })) return;
    fired_.store(true);
    notifier_->notify();
    // A late wake-up (a suspended process, a busy machine) gives one tick,
    // not a burst of the ones missed.
    const auto now = base::Clock::now();
    next += period;
    if (next <= now) next = now + period;
  }
}

}  // namespace tarn::tui
