#pragma once
// The dashboard's repeating timers on one thread. Like a ticker channel of
// capacity one, each timer keeps at most one tick pending: the event loop
// sees a flag it takes, and is woken through the shared Notifier when a flag
// is raised. The thread sleeps on the loop's context, so the end of that
// context (a cancellation or its deadline) also wakes the loop, and ends the
// timers.

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "base/context.hpp"
#include "tui/state/channel.hpp"

namespace tarn::tui {

class Timers {
 public:
  // Starts ticking every period of `periods` (each at least one millisecond)
  // until `ctx` ends.
  Timers(base::Context ctx, const std::vector<base::Clock::duration>& periods,
         std::shared_ptr<state::Notifier> notifier);
  // Waits for the thread; the context must have ended.
  ~Timers() { join(); }
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  // True when timer `i` has a tick waiting to be taken.
  bool pending(std::size_t i) const { return fired_[i].load(); }
  // Takes the waiting tick of timer `i`; returns whether there was one.
  bool take(std::size_t i) { return fired_[i].exchange(false); }
  // Waits for the thread to end; the context must have ended. Idempotent.
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run(base::Context ctx, std::vector<base::Clock::duration> periods);

  std::shared_ptr<state::Notifier> notifier_;
  std::vector<std::atomic<bool>> fired_;
  std::thread thread_;
};

}  // namespace tarn::tui
