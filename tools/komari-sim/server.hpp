// The HTTP side of the simulated Komari server: the Komari endpoints with
// authentication, latency and faults, and the /__sim control endpoints.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fleet.hpp"
#include "options.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace komari_sim {

/// The simulated server. Construct, `bind`, then `run` until `stop`.
class SimServer {
 public:
  explicit SimServer(Options options);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  /// Binds 127.0.0.1 on the configured port (0: any free one); returns the
  /// port, or -1 on failure.
  int bind();

  /// Serves until `stop` is called; returns when the listener has closed.
  void run();

  /// Stops serving and releases every waiting (slow, hung) request.
  /// Safe to call from another thread.
  void stop();

 private:
  struct LoggedRequest {
    std::string method, path, body;
    std::vector<std::pair<std::string, std::string>> headers;
    long seq = 0;                // counts the requests since start
    long long replyBytes = 0;    // the body of the reply, once written
  };

  void routes();
  // Counts, logs and delays a Komari request; returns the shapes to answer with.
  Shape admit(const httplib::Request& req);
  bool isAdmin(const httplib::Request& req) const;
  const Fault* faultFor(const std::string& method, Fault& storage);
  // Applies a fault; returns true when it has produced the reply itself.
  bool applyFault(const Fault& f, const std::string& method, const std::string& idJson,
                  bool isPublic, const httplib::Request& req, httplib::Response& res);
  // Applies a fault that acts on the whole exchange (an HTTP status, a delay,
  // a hang, a dropped connection); false when `f` is not of that kind or has
  // left the reply to be written as usual.
  bool applyExchangeFault(const Fault& f, const httplib::Request& req, httplib::Response& res);
  // Sets `res` to its body and counts the bytes.
  void reply(httplib::Response& res, std::string body, const char* contentType);
  // Waits up to `d`; returns false when the server is stopping.
  bool pause(std::chrono::milliseconds d);
  void handleRpc(const httplib::Request& req, httplib::Response& res);
  void handlePublic(const httplib::Request& req, httplib::Response& res);
  std::string statsJson() const;
  std::string requestsJson();

  Options options_;
  Fleet fleet_;
  std::unique_ptr<httplib::Server> http_;

  mutable std::mutex mu_;  // guards shape_, faults_ and log_
  Shape shape_;
  std::map<std::string, Fault> faults_;
  std::deque<LoggedRequest> log_;
  long nextSeq_ = 0;

  std::atomic<long> connections_{0};
  std::atomic<long> requests_{0};
  std::atomic<long> rpcRequests_{0};
  std::atomic<long long> replyBytes_{0};  // bodies of Komari replies
  std::atomic<long> epoch_{1};

  std::mutex stopMu_;
  std::condition_variable stopCv_;
  bool stopping_ = false;
};

}  // namespace komari_sim
