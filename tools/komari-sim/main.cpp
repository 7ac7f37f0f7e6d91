// komari-sim: a simulated Komari server for tests, benchmarks and demos.
// Prints its base URL as the first line of standard output, then serves on
// 127.0.0.1 until SIGTERM or SIGINT (exit status 0), or with
// --stop-on-stdin-eof also until standard input ends.
//
// Komari endpoints: POST /api/rpc2 (JSON-RPC 2.0) and GET /api/public.
// Control endpoints for tests:
//   GET  /__sim/stats     {"connections":N,"requests":N,"rpc_requests":N,
//                         "reply_bytes":N}; a connection counts once it
//                         carries a Komari request
//   GET  /__sim/requests  the last 200 Komari requests, oldest first
//   POST /__sim/reset     clears the counters and the request log
//   POST /__sim/fault     "METHOD=KIND", "METHOD=" (clear one) or "clear"
//   POST /__sim/option    "NAME=VALUE": time-format, load-records,
//                         traffic-names, legacy-permission-error,
//                         list-clients, private-site, public-info-method,
//                         batches, ping-metric-stats, listed-nodes, latency,
//                         down=INDEX, up=INDEX|all
// Fault kinds: http:CODE, rpc:CODE:MESSAGE, malformed, no-result, null-result,
// bad-type, slow:DUR, hang, drop. METHOD is a method name, "public" for
// GET /api/public, or "*" for every RPC method.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "server.hpp"

namespace {

constexpr const char* kUsage =
    "usage: komari-sim [--port N] [--nodes N] [--seed S] [--api-key KEY] [--latency DUR]\n"
    "                  [--time-format utc-nanos|offset|space] [--load-records grouped|list]\n"
    "                  [--traffic-names up-down|out-in] [--legacy-permission-error]\n"
    "                  [--no-list-clients] [--private-site] [--no-public-info-method]\n"
    "                  [--no-batches] [--no-ping-metric-stats] [--health-fixtures]\n"
    "                  [--listed-nodes N] [--fault METHOD=KIND]... [--stop-on-stdin-eof]\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  std::string error;
  auto options = komari_sim::parseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "komari-sim: %s\n%s", error.c_str(), kUsage);
    return 2;
  }

  // Block the stop signals in every thread; one thread waits for them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  const bool stopOnStdinEof = options->stopOnStdinEof;
  komari_sim::SimServer server(std::move(*options));
  const int port = server.bind();
  if (port <= 0) {
    std::fprintf(stderr, "komari-sim: cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("http://127.0.0.1:%d\n", port);
  std::fflush(stdout);

  std::thread watcher([&server, stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
  });
  if (stopOnStdinEof) {
    // The end of standard input stops the server the way SIGTERM does. The
    // reader owns nothing and stays blocked in read until the process exits.
    std::thread([] {
      char buf[256];
      for (;;) {
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
      }
      ::kill(::getpid(), SIGTERM);
    }).detach();
  }
  server.run();
  // Should the listener end on its own, wake the watcher so it can be joined.
  pthread_kill(watcher.native_handle(), SIGTERM);
  // Hung connection threads may still be around; they hold no state that
  // needs saving, so leave without running destructors under their feet.
  watcher.join();
  std::fflush(stdout);
  std::_Exit(0);
}
