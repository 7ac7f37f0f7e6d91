#include "tui/worker.hpp"

#include <utility>

namespace tarn::tui {

void Worker::post(std::function<void()> job) {
  bool start = false;
  {
    std::lock_guard lock(mu_);
    if (closed_) return;
    jobs_.push_back(std::move(job));
    // Every idle thread may already be promised to a queued job.
    start = idle_ < jobs_.size() && threads_.size() < most_;
  }
  if (start) {
    threads_.emplace_back([this] { run(); });
  } else {
    wake_.notify_one();
  }
}

void Worker::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    dropped.swap(jobs_);
  }
  wake_.notify_all();
}

void Worker::join() {
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void Worker::run() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
    --idle_;
    if (closed_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    // A job reports its own failures through its results; one that still
    // throws must not end the program (an exception leaving a thread's
    // function is std::terminate), nor take this thread from the jobs
    // after it.
    try {
      job();
    } catch (...) {
    }
    job = nullptr;  // its captures go before the next wait
    lock.lock();
  }
}

}  // namespace tarn::tui
