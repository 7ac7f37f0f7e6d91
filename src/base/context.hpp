#pragma once
// A small deadline-and-cancel object, shared by value: every copy sees the same
// state, and a derived context ends when its parent ends.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "base/time.hpp"

namespace tarn::base {

class CancelWake;

class Context {
 public:
  // A context that is never cancelled and has no deadline.
  static Context background();
  // A child that ends at `deadline`, when cancelled, or when the parent ends.
  static Context withDeadline(const Context& parent, Clock::time_point deadline);
  // A child that ends `timeout` from now; a time-out past the clock's range
  // is a deadline never reached.
  static Context withTimeout(const Context& parent, Clock::duration timeout);
  // A child that ends only when cancelled or when the parent ends.
  static Context withCancel(const Context& parent);

  // Ends this context (and its children) with the cancellation error.
  void cancel() const;

  // True once the context has ended, by cancellation or deadline.
  bool done() const;
  // The reason the context ended: "context canceled" or "context deadline
  // exceeded"; absent while it is still running.
  std::optional<Error> err() const;
  // The earliest deadline of this context and its ancestors, if any.
  std::optional<Clock::time_point> deadline() const;
  // Time left until the deadline; absent without one, zero or less once passed.
  std::optional<Clock::duration> remaining() const;
  // Blocks until the context ends or `until` passes; returns done().
  bool waitUntil(Clock::time_point until) const;

  // For a thread that sleeps in something other than waitUntil (a poll, a
  // queue): calls `wake` once when this context is cancelled, by its own
  // cancel() or an ancestor's, and at once if it already is, until the
  // returned value is destroyed. A deadline calls nothing: the sleeper knows
  // it and times its sleep by it. `wake` runs on the cancelling thread with
  // the context's lock held, so it must be short and must not use this
  // context; the destructor waits for a call under way.
  [[nodiscard]] CancelWake onCancel(std::function<void()> wake) const;

 private:
  friend class CancelWake;
  struct State;
  explicit Context(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

// What Context::onCancel() registered; destroying it takes the call back.
class CancelWake {
 public:
  CancelWake() = default;
  ~CancelWake();
  CancelWake(CancelWake&& other) noexcept;
  CancelWake& operator=(CancelWake&& other) noexcept;
  CancelWake(const CancelWake&) = delete;
  CancelWake& operator=(const CancelWake&) = delete;

 private:
  friend class Context;
  CancelWake(std::shared_ptr<Context::State> state, std::uint64_t id)
      : state_(std::move(state)), id_(id) {}
  void release();
  std::shared_ptr<Context::State> state_;
  std::uint64_t id_ = 0;
};

Error canceledError();
Error deadlineError();

}  // namespace tarn::base
