// FixedServer answers each JSON-RPC method and the public endpoint with a
// fixed body, for reply shapes the simulated server has no switch for.
// Header-only: the integration test files share it.
#pragma once

#include <httplib.h>
#include <simdjson.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "serve_thread.hpp"

namespace tarn::testing {

/// An in-process HTTP server on a free loopback port; unknown methods get
/// HTTP 404, and so does a batch unless a reply for batches is set.
class FixedServer {
 public:
  FixedServer(std::map<std::string, std::string> rpcReplies, std::string publicReply)
      : rpc_(std::move(rpcReplies)), public_(std::move(publicReply)) {
    server_.Post("/api/rpc2", [this](const httplib::Request& req, httplib::Response& res) {
      simdjson::dom::parser p;
      std::string_view method;
      simdjson::padded_string body(req.body);
      if (req.body.starts_with("[")) {
        std::lock_guard lock(mu_);
        ++batches_;
        res.status = batchStatus_;
        res.set_content(batchReply_, batchReply_.starts_with("<") ? "text/html" : "application/json");
        return;
      }
      if (p.parse(body)["method"].get(method) || !rpc_.count(std::string(method))) {
        res.status = 404;
        return;
      }
      res.set_content(rpc_.at(std::string(method)), "application/json");
    });
    server_.Get("/api/public", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(public_, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The socket is bound and listening already; requests wait in its backlog.
    thread_ = serveInThread(server_);
  }
  FixedServer(const FixedServer&) = delete;
  FixedServer& operator=(const FixedServer&) = delete;
  ~FixedServer() {
    server_.stop();
    thread_.join();
  }

  /// Returns the base URL, "http://127.0.0.1:PORT".
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  /// Answers every batch (a JSON array) with `status` and `body`.
  void answerBatches(int status, std::string body) {
    std::lock_guard lock(mu_);
    batchStatus_ = status;
    batchReply_ = std::move(body);
  }
  /// Returns the number of batches received.
  int batches() const {
    std::lock_guard lock(mu_);
    return batches_;
  }

 private:
  mutable std::mutex mu_;
  int batchStatus_ = 404;
  std::string batchReply_;
  int batches_ = 0;
  std::map<std::string, std::string> rpc_;
  std::string public_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tarn::testing
