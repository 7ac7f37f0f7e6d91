#pragma once
// Bounded queues that wake one shared waiter, so that the event loop can wait
// on several sources at once and take whichever is ready.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace tarn::tui::state {

// Wakes the loop when any of the queues attached to it receives something.
class Notifier {
 public:
  void notify() {
    {
      std::lock_guard lock(mu_);
      ++generation_;
    }
    cv_.notify_all();
  }
  // Waits until a notify() newer than `seen` or until `until`; returns the generation.
  template <class TimePoint>
  unsigned long long waitNewer(unsigned long long seen, TimePoint until) {
    std::unique_lock lock(mu_);
    cv_.wait_until(lock, until, [&] { return generation_ != seen; });
    return generation_;
  }
  unsigned long long generation() {
    std::lock_guard lock(mu_);
    return generation_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  unsigned long long generation_ = 0;
};

template <class T>
class BoundedQueue {
 public:
  BoundedQueue(std::size_t capacity, std::shared_ptr<Notifier> notifier)
      : capacity_(capacity), notifier_(std::move(notifier)) {}

  // Posts without waiting; returns false (and drops the value) when full.
  bool tryPush(T value) {
    {
      std::lock_guard lock(mu_);
      if (items_.size() >= capacity_) return false;
      items_.push_back(std::move(value));
    }
    notifier_->notify();
    return true;
  }

  // Posts, waiting for room while the queue is full.
  void push(T value) {
    {
      std::unique_lock lock(mu_);
      room_.wait(lock, [&] { return items_.size() < capacity_; });
      items_.push_back(std::move(value));
    }
    notifier_->notify();
  }

  std::optional<T> tryPop() {
    std::optional<T> out;
    {
      std::lock_guard lock(mu_);
      if (items_.empty()) return std::nullopt;
      out.emplace(std::move(items_.front()));
      items_.pop_front();
    }
    room_.notify_one();
    return out;
  }

  bool ready() const {
    std::lock_guard lock(mu_);
    return !items_.empty();
  }

  std::size_t capacity() const { return capacity_; }

 private:
  const std::size_t capacity_;
  std::shared_ptr<Notifier> notifier_;
  mutable std::mutex mu_;
  std::condition_variable room_;
  std::deque<T> items_;
};

}  // namespace tarn::tui::state
