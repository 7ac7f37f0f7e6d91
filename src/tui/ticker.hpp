#pragma once
// A repeating timer on a thread of its own. Like a ticker channel of
// capacity one, it keeps at most one tick pending: the event loop sees a flag
// it takes, and is woken through the shared Notifier when the flag is raised.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/context.hpp"
#include "tui/channel.hpp"

namespace tarn::tui {

class Ticker {
 public:
  // Starts ticking every `period` (at least one millisecond).
  Ticker(base::Clock::duration period, std::shared_ptr<Notifier> notifier);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // True when a tick is waiting to be taken.
  bool pending() const { return fired_.load(); }
  // Takes the waiting tick; returns whether there was one.
  bool take() { return fired_.exchange(false); }
  // Ends the timer thread and waits for it; idempotent.
  void stop();

 private:
  void run(base::Clock::duration period);

  std::shared_ptr<Notifier> notifier_;
  std::atomic<bool> fired_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tarn::tui
