/*
 * Checks the worker by posting small jobs that record what they saw: their order, their thread,
 * how many ran at once. Gate ties the test thread to the jobs, holding a job in place or telling
 * when one has got far enough. Jobs write to the test's locals by reference, so each test waits
 * for its jobs before it reads the results.
 */
#include "tui/worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace tarn::tui {
namespace {

// A latch the test opens by hand, and that says when a thread waits on it.
class Gate {
 public:
  // Announces the waiter before blocking. The gate never shuts again, so a thread that comes after
  // open() passes straight through.
  void wait() {
    std::unique_lock lock(mu_);
    waiting_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  void awaitWaiter() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return waiting_; });
  }
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
    // Both kinds of waiter share one condition variable, so all are woken and each looks at its
    // own flag.
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
  bool waiting_ = false;
};

TEST(Worker, RunsJobsOneAtATimeInOrderOnOneThread) {
  std::mutex mu;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::atomic<int> running{0}, most{0};
  Gate done;
  {
    // The inner scope joins the worker before the vectors are read without the lock.
    Worker w;
    for (int i = 0; i < 20; ++i) {
      w.post([&, i] {
        const int now = ++running;
        if (now > most) most = now;
        {
          std::lock_guard lock(mu);
          order.push_back(i);
          threads.push_back(std::this_thread::get_id());
        }
        --running;
        if (i == 19) done.open();
      });
    }
    // Without this wait, the destructor's close() would drop the jobs not yet started and `order`
    // would come out short.
    done.wait();
  }
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(most.load(), 1);
  for (const auto& id : threads) EXPECT_EQ(id, threads.front());
  EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(Worker, RunsAtMostItsThreadsAtOnce) {
  std::atomic<int> running{0}, most{0}, finished{0};
  Gate release;
  Gate allDone;
  Worker w(2);
  for (int i = 0; i < 5; ++i) {
    w.post([&] {
      const int now = ++running;
      if (now > most) most = now;
      // Holds both threads here, so the other three jobs stay queued until the gate opens.
      release.wait();
      --running;
      if (++finished == 5) allDone.open();
    });
  }
  // Two start side by side although the first has not returned.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (most.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  release.open();
  allDone.wait();
  EXPECT_EQ(most.load(), 2);
}

TEST(Worker, CloseDropsWaitingJobsAndJoinWaitsForTheRunningOne) {
  Gate first;
  std::atomic<bool> firstEnded{false};
  std::atomic<int> laterRan{0};
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> heldByDropped = held;
  Worker w;
  w.post([&] {
    first.wait();
    firstEnded = true;
  });
  w.post([&laterRan, held = std::move(held)] { ++laterRan; });
  // The first job must have left the queue by now, or close() could drop it too and `firstEnded`
  // would stay false.
  first.awaitWaiter();
  w.close();
  EXPECT_TRUE(heldByDropped.expired());  // the dropped job's captures are released
  EXPECT_FALSE(firstEnded.load());       // while the running one goes on
  first.open();
  w.join();
  EXPECT_TRUE(firstEnded.load());
  EXPECT_EQ(laterRan.load(), 0);
  w.post([&] { ++laterRan; });  // ignored once closed
  w.stop();                     // and stopping again is harmless
  EXPECT_EQ(laterRan.load(), 0);
}

// An exception leaving a job once ended the program through std::terminate.
TEST(Worker, AJobThatThrowsEndsAloneAndTheThreadGoesOn) {
  // Sized beforehand, so that each job writes to its own element.
  std::vector<std::thread::id> threads(2);
  Gate done;
  Worker w;
  w.post([&] {
    threads[0] = std::this_thread::get_id();
    throw std::bad_alloc();
  });
  w.post([&] {
    threads[1] = std::this_thread::get_id();
    done.open();
  });
  done.wait();
  EXPECT_EQ(threads[0], threads[1]);
}

}  // namespace
}  // namespace tarn::tui
