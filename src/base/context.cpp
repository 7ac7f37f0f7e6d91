#include "base/context.hpp"

#include <algorithm>

#include "base/saturate.hpp"

namespace tarn::base {

struct Context::State {
  std::shared_ptr<State> parent;
  std::optional<Clock::time_point> deadline;  // own or inherited, the earliest
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  bool canceled = false;
  std::vector<std::weak_ptr<State>> children;
  // Called once by the cancellation (see onCancel), then dropped.
  std::vector<std::pair<std::uint64_t, std::function<void()>>> wakes;
  std::uint64_t lastWake = 0;

  bool canceledChain() const {
    for (const State* s = this; s != nullptr; s = s->parent.get()) {
      std::lock_guard lock(s->mu);
      if (s->canceled) return true;
    }
    return false;
  }
};

Error canceledError() { return Error("context canceled", ErrorKind::canceled); }
Error deadlineError() { return Error("context deadline exceeded", ErrorKind::deadline_exceeded); }

Context Context::background() { return Context(std::make_shared<State>()); }

Context Context::withDeadline(const Context& parent, Clock::time_point deadline) {
  auto s = std::make_shared<State>();
  s->parent = parent.state_;
  s->deadline = parent.state_->deadline ? std::min(*parent.state_->deadline, deadline) : deadline;
  {
    std::lock_guard lock(parent.state_->mu);
    auto& kids = parent.state_->children;
    std::erase_if(kids, [](const std::weak_ptr<State>& w) { return w.expired(); });
    kids.push_back(s);
  }
  return Context(std::move(s));
}

Context Context::withTimeout(const Context& parent, Clock::duration timeout) {
  return withDeadline(parent, deadlineAfter(Clock::now(), timeout));
}

Context Context::withCancel(const Context& parent) {
  auto s = std::make_shared<State>();
  s->parent = parent.state_;
  s->deadline = parent.state_->deadline;
  {
    std::lock_guard lock(parent.state_->mu);
    auto& kids = parent.state_->children;
    std::erase_if(kids, [](const std::weak_ptr<State>& w) { return w.expired(); });
    kids.push_back(s);
  }
  return Context(std::move(s));
}

void Context::cancel() const {
  std::vector<std::shared_ptr<State>> pending{state_};
  while (!pending.empty()) {
    auto s = std::move(pending.back());
    pending.pop_back();
    std::lock_guard lock(s->mu);
    s->canceled = true;
    for (auto& w : s->children) {
      if (auto child = w.lock()) pending.push_back(std::move(child));
    }
    s->cv.notify_all();
    for (auto& [id, wake] : s->wakes) wake();
    s->wakes.clear();
  }
}

CancelWake Context::onCancel(std::function<void()> wake) const {
  // An ancestor cancelled before this context was made never visited it;
  // one cancelled since has set its flag, which is read under the lock below.
  if (state_->parent && state_->parent->canceledChain()) {
    wake();
    return {};
  }
  std::lock_guard lock(state_->mu);
  if (state_->canceled) {
    wake();
    return {};
  }
  const std::uint64_t id = ++state_->lastWake;
  state_->wakes.emplace_back(id, std::move(wake));
  return CancelWake(state_, id);
}

CancelWake::~CancelWake() { release(); }

CancelWake::CancelWake(CancelWake&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {}

CancelWake& CancelWake::operator=(CancelWake&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
    id_ = other.id_;
  }
  return *this;
}

void CancelWake::release() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mu);
    std::erase_if(state_->wakes, [this](const auto& w) { return w.first == id_; });
  }
  state_.reset();
}

bool Context::done() const { return err().has_value(); }

std::optional<Error> Context::err() const {
  if (state_->canceledChain()) return canceledError();
  if (state_->deadline && Clock::now() >= *state_->deadline) return deadlineError();
  return std::nullopt;
}

std::optional<Clock::time_point> Context::deadline() const { return state_->deadline; }

std::optional<Clock::duration> Context::remaining() const {
  if (!state_->deadline) return std::nullopt;
  const auto now = Clock::now().time_since_epoch();
  return Clock::duration(subSat(state_->deadline->time_since_epoch().count(), now.count()));
}

bool Context::waitUntil(Clock::time_point until) const {
  if (state_->deadline) until = std::min(until, *state_->deadline);
  std::unique_lock lock(state_->mu);
  // The wait goes in steps of at most a day: some standard libraries convert
  // the instant to another clock first, which overflows for one centuries
  // away, such as the deadline of a time-out that saturated.
  constexpr auto kStep = std::chrono::hours(24);
  for (;;) {
    const auto now = Clock::now();
    if (now >= until) break;
    const auto step = until - now < kStep ? until : now + kStep;
    // Only this context's own flag is visible under its lock; a cancelled
    // ancestor cancels its children directly, so that is enough.
    if (state_->cv.wait_until(lock, step, [&] { return state_->canceled; })) break;
  }
  lock.unlock();
  return done();
}

}  // namespace tarn::base
