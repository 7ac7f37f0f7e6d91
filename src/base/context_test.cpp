#include "base/context.hpp"

#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
}  // namespace tarn::base
