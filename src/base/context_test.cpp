/*
 * Checks when a context ends, which error it then reports and when a callback given to onCancel
 * runs. Contexts that must expire get milliseconds and those that must not get an hour, so the
 * error kind tells a cancel from a deadline. Waits on a context are capped at seconds to keep a
 * failure from hanging the run.
 */
#include "base/context.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarn::base {
namespace {

using namespace std::chrono_literals;

TEST(Context, BackgroundNeverEnds) {
  auto ctx = Context::background();
  EXPECT_FALSE(ctx.done());
  EXPECT_FALSE(ctx.deadline().has_value());
}

TEST(Context, DeadlineExpires) {
  auto ctx = Context::withTimeout(Context::background(), 20ms);
  EXPECT_FALSE(ctx.done());
  EXPECT_TRUE(ctx.waitUntil(Clock::now() + 5s));
  ASSERT_TRUE(ctx.err().has_value());
  EXPECT_EQ(ctx.err()->kind, ErrorKind::deadline_exceeded);
  EXPECT_EQ(ctx.err()->message, "context deadline exceeded");
}

TEST(Context, ChildTakesEarlierDeadline) {
  auto parent = Context::withTimeout(Context::background(), 1h);
  auto child = Context::withTimeout(parent, 2h);
  // The child's own two hours would end later, so the parent's time point has to come back
  // unchanged, which allows an exact comparison.
  EXPECT_EQ(child.deadline(), parent.deadline());
}

TEST(Context, CancelReachesChildrenAndWakesWaiters) {
  auto parent = Context::withCancel(Context::background());
  auto child = Context::withTimeout(parent, 1h);
  std::thread t([&] { std::this_thread::sleep_for(10ms); parent.cancel(); });
  EXPECT_TRUE(child.waitUntil(Clock::now() + 10s));
  t.join();
  EXPECT_EQ(child.err()->kind, ErrorKind::canceled);
  EXPECT_EQ(child.err()->message, "context canceled");
}

TEST(Context, OnCancelWakesOnceForItsOwnOrAnAncestorsCancel) {
  struct Case {
    const char* name;
    bool cancelParent;  // else the context itself
    bool cancelBefore;  // cancelled before onCancel is asked
  };
  for (const Case& c : {Case{"own, later", false, false}, Case{"own, earlier", false, true},
                        Case{"parent, later", true, false}, Case{"parent, earlier", true, true}}) {
    SCOPED_TRACE(c.name);
    auto parent = Context::withCancel(Context::background());
    auto ctx = Context::withTimeout(parent, 1h);
    const auto cancel = [&] { (c.cancelParent ? parent : ctx).cancel(); };
    int calls = 0;
    // In the "earlier" rows the context has already ended here, so onCancel itself has to make the
    // call and the count is 1 before the cancels below.
    if (c.cancelBefore) cancel();
    const CancelWake wake = ctx.onCancel([&] { ++calls; });
    EXPECT_EQ(calls, c.cancelBefore ? 1 : 0);
    cancel();
    // A repeated cancel must add no call: the "later" rows go from 0 to 1 on the first and stay
    // there.
    cancel();
    EXPECT_EQ(calls, 1);
  }
}

TEST(Context, OnCancelCallsNothingOnceReleasedOrForADeadline) {
  auto ctx = Context::withCancel(Context::background());
  int calls = 0;
  {
    const CancelWake wake = ctx.onCancel([&] { ++calls; });
  }
  CancelWake moved;
  {
    CancelWake first = ctx.onCancel([&] { calls += 10; });
    moved = std::move(first);
  }
  // Assigning an empty value over a live registration has to take it back. A leftover call would
  // show as 10 here, and as 1 from the block above.
  moved = CancelWake();
  ctx.cancel();
  EXPECT_EQ(calls, 0);

  auto expired = Context::withTimeout(Context::background(), 1ms);
  const CancelWake wake = expired.onCancel([&] { ++calls; });
  EXPECT_TRUE(expired.waitUntil(Clock::now() + 5s));
  EXPECT_EQ(calls, 0);
}

TEST(Context, OnCancelWakesASleeperOnAnotherThread) {
  auto ctx = Context::withCancel(Context::background());
  std::mutex mu;
  std::condition_variable cv;
  bool woken = false;
  const CancelWake wake = ctx.onCancel([&] {
    std::lock_guard lock(mu);
    woken = true;
    cv.notify_all();
  });
  std::thread canceller([&] { ctx.cancel(); });
  std::unique_lock lock(mu);
  // The cancel may run before this wait begins; the flag, set under the same mutex, keeps that
  // notification from being lost.
  cv.wait(lock, [&] { return woken; });
  lock.unlock();
  canceller.join();
  EXPECT_TRUE(ctx.done());
}

}  // namespace
}  // namespace tarn::base
