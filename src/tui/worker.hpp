#pragma once
// Threads owned by the event loop that run the jobs posted to them, in the
// order posted, each job on one of at most `threads` threads. A thread starts
// when a job finds no idle one and stays for the worker's whole life: that
// spares each fetch a thread start, and lets a thread's buffers (the JSON
// reader's among them) serve one job after another.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarn::tui {

class Worker {
 public:
  explicit Worker(std::size_t threads = 1) : most_(threads < 1 ? 1 : threads) {}
  ~Worker() { stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Queues `job`; ignored once the worker is closed. An exception that
  // leaves the job is dropped: the job reports its failures itself.
  void post(std::function<void()> job);

  // Drops the jobs not yet started and refuses new ones; running jobs go on.
  // The dropped jobs' captures are released here, on the caller's thread.
  void close();
  // Waits for the running jobs to return and joins the threads; close()
  // first. Whoever posts jobs ends their contexts in between, so that running
  // jobs return soon.
  void join();
  // close() and join(). Idempotent.
  void stop() {
    close();
    join();
  }

 private:
  void run();

  const std::size_t most_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;  // threads waiting for a job
  bool closed_ = false;
  std::vector<std::thread> threads_;  // touched by the posting thread only
};

}  // namespace tarn::tui
