// Runs an httplib server's accept loop on a thread of the test process.
//
// Header-only: each test server owns the thread this returns and joins it
// after stop().
#pragma once

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace tarn::testing {

/// Starts the accept loop of `server`, already bound to a port, and returns
/// once it runs (at most 10 s): a stop() before the loop runs would be lost
/// and the join after it would hang.
inline std::thread serveInThread(httplib::Server& server) {
  std::thread loop([&server] { server.listen_after_bind(); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!server.is_running()) {
    server.stop();
    loop.detach();
    throw std::runtime_error("the loopback server did not start");
  }
  return loop;
}

}  // namespace tarn::testing
