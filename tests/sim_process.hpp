// SimProcess runs the simulated Komari server (komari-sim) as a child process
// for integration tests and benchmarks, and talks to its control endpoints.
//
// Header-only on purpose: both the integration test program and the benchmark
// programs include it, and neither has a shared test library.
#pragma once

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cloexec_pipe.hpp"

namespace tarn::testing {

/// A running komari-sim child process. The constructor starts it and waits
/// for its base URL; the destructor stops it. Its standard input is a pipe
/// that this process holds open, so it stops as well when this process ends
/// without stopping it (a crashed test).
class SimProcess {
 public:
#ifdef KOMARI_SIM_BINARY
  /// Starts the simulator at `binary` with `args` and waits (at most 10 s)
  /// for the URL line. Throws std::runtime_error when that fails.
  explicit SimProcess(std::vector<std::string> args = {}, std::string binary = KOMARI_SIM_BINARY) {
    start(binary, args);
  }
#else
  /// Starts the simulator at `binary` with `args` and waits (at most 10 s)
  /// for the URL line. Throws std::runtime_error when that fails.
  SimProcess(std::vector<std::string> args, std::string binary) { start(binary, args); }
#endif

  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  /// Stops the child: SIGTERM, then SIGKILL when it has not ended after 5 s.
  ~SimProcess() { terminate(); }

  /// Returns the base URL, "http://127.0.0.1:PORT".
  const std::string& url() const { return url_; }

  /// Returns the TCP port the simulator listens on.
  int port() const { return port_; }

  /// Returns the child's process id (0 once it has been reaped).
  pid_t pid() const { return pid_; }

  /// Sends GET `path` (e.g. "/__sim/requests") and returns the reply body.
  /// Throws std::runtime_error on a transport failure or a status other than 200.
  std::string get(const std::string& path) const {
    httplib::Client cli = client();
    auto res = cli.Get(path.c_str());
    return checked(res, "GET " + path);
  }

  /// Sends POST `path` with `body` as text and returns the reply body.
  /// Throws std::runtime_error on a transport failure or a status other than 200.
  std::string post(const std::string& path, const std::string& body) const {
    httplib::Client cli = client();
    auto res = cli.Post(path.c_str(), body, "text/plain");
    return checked(res, "POST " + path);
  }

  /// Returns the number of client connections that carried a Komari request
  /// since start or the last reset (control requests are not counted).
  long connections() const { return statField("connections"); }

  /// Returns the number of Komari requests (RPC and public endpoint) since
  /// start or the last reset.
  long requests() const { return statField("requests"); }

  /// Returns the number of requests to /api/rpc2 since start or the last reset.
  long rpcRequests() const { return statField("rpc_requests"); }

  /// Returns the bytes of the Komari reply bodies since start or the last reset.
  long replyBytes() const { return statField("reply_bytes"); }

  /// Clears the counters and the request log.
  void reset() const { post("/__sim/reset", ""); }

  /// Sets a fault at run time: "METHOD=KIND", "METHOD=" to clear one, "clear" for all.
  void setFault(const std::string& setting) const { post("/__sim/fault", setting); }

  /// Flips a reply-shape switch at run time, e.g. "time-format=offset".
  void setOption(const std::string& setting) const { post("/__sim/option", setting); }

  /// Stops the child now (SIGTERM, SIGKILL after 5 s) and returns its exit
  /// status, 128+signal when it was killed, or -1 when it had already been reaped.
  int terminate() {
    if (pid_ <= 0) {
      return -1;
    }
    ::kill(pid_, SIGTERM);
    int status = waitFor(std::chrono::seconds(5));
    if (status == kStillRunning) {
      ::kill(pid_, SIGKILL);
      status = waitFor(std::chrono::seconds(30));
    }
    pid_ = 0;
    ::close(stdinWriter_);
    stdinWriter_ = -1;
    if (status == kStillRunning) {
      return -1;
    }
    if (WIFEXITED(status)) {
      return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
      return 128 + WTERMSIG(status);
    }
    return -1;
  }

 private:
  static constexpr int kStillRunning = -1000;

  void start(const std::string& binary, const std::vector<std::string>& args) {
    // Everything the child needs is prepared before fork: after fork only
    // async-signal-safe calls are allowed, as the test process has threads.
    std::vector<std::string> argvStore;
    argvStore.push_back(binary);
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    argvStore.emplace_back("--stop-on-stdin-eof");
    std::vector<char*> argv;
    for (auto& a : argvStore) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
#ifndef CLOSE_RANGE_CLOEXEC
    // The descriptor limit, asked before fork: sysconf is not async-signal-safe.
    const long openMax = ::sysconf(_SC_OPEN_MAX) > 0 ? ::sysconf(_SC_OPEN_MAX) : 1024;
#endif

    // fds carries the URL line out; in is the child's standard input, whose
    // write end only this process holds (close-on-exec keeps it from other children).
    int fds[2];
    int in[2];
    if (!cloexecPipe(fds)) {
      throw std::runtime_error(std::string("komari-sim: pipe: ") + std::strerror(errno));
    }
    if (!cloexecPipe(in)) {
      const int err = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      throw std::runtime_error(std::string("komari-sim: pipe: ") + std::strerror(err));
    }
    const pid_t child = ::fork();
    if (child < 0) {
      const int err = errno;
      for (int fd : {fds[0], fds[1], in[0], in[1]}) ::close(fd);
      throw std::runtime_error(std::string("komari-sim: fork: ") + std::strerror(err));
    }
    if (child == 0) {
      ::dup2(in[0], 0);
      ::dup2(fds[1], 1);
      // Descriptors the test process opened without close-on-exec (pipes of
      // other children, sockets) must not stay open in the simulator, or
      // their readers would wait for it to end.
#ifdef CLOSE_RANGE_CLOEXEC
      ::close_range(3, ~0U, 0);
#else
      for (long fd = 3; fd < openMax; ++fd) ::close(static_cast<int>(fd));
#endif
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    ::close(in[0]);
    stdinWriter_ = in[1];
    pid_ = child;

    std::string line;
    std::string error = readLine(fds[0], line);
    ::close(fds[0]);
    const std::string prefix = "http://127.0.0.1:";
    if (error.empty() && line.rfind(prefix, 0) != 0) {
      error = "unexpected first line \"" + line + "\"";
    }
    if (error.empty()) {
      port_ = std::atoi(line.c_str() + prefix.size());
      if (port_ <= 0) {
        error = "no port in \"" + line + "\"";
      }
    }
    if (!error.empty()) {
      terminate();
      throw std::runtime_error("komari-sim " + binary + ": " + error);
    }
    url_ = line;
  }

  // Reads the first line the child prints, waiting at most 10 seconds.
  // Returns an error text, empty on success.
  static std::string readLine(int fd, std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buf[256];
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        return "no URL line within 10 s";
      }
      pollfd p{fd, POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno == EINTR) {
        continue;
      }
      if (r <= 0) {
        return "no URL line within 10 s";
      }
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        return "exited before printing its URL";
      }
      line.append(buf, static_cast<size_t>(n));
      auto nl = line.find('\n');
      if (nl != std::string::npos) {
        line.resize(nl);
        if (!line.empty() && line.back() == '\r') {
          line.pop_back();
        }
        return {};
      }
    }
  }

  // Polls waitpid until the child ends or `limit` passes; returns the wait
  // status or kStillRunning.
  int waitFor(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        return status;
      }
      if (r < 0 && errno != EINTR) {
        return 0;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        return kStillRunning;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  httplib::Client client() const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_connection_timeout(5, 0);
    cli.set_read_timeout(10, 0);
    cli.set_write_timeout(10, 0);
    cli.set_tcp_nodelay(true);
    return cli;
  }

  static std::string checked(const httplib::Result& res, const std::string& what) {
    if (!res) {
      throw std::runtime_error("komari-sim control " + what + ": " +
                               httplib::to_string(res.error()));
    }
    if (res->status != 200) {
      throw std::runtime_error("komari-sim control " + what + ": HTTP " +
                               std::to_string(res->status) + ": " + res->body);
    }
    return res->body;
  }

  long statField(const std::string& name) const {
    const std::string body = get("/__sim/stats");
    const std::string key = "\"" + name + "\":";
    auto at = body.find(key);
    if (at == std::string::npos) {
      throw std::runtime_error("komari-sim stats without " + name + ": " + body);
    }
    return std::strtol(body.c_str() + at + key.size(), nullptr, 10);
  }

  pid_t pid_ = 0;
  int stdinWriter_ = -1;  // the write end of the child's standard input
  int port_ = 0;
  std::string url_;
};

}  // namespace tarn::testing
