#pragma once
// HTTP exchanges over libcurl for the Komari client: kept-alive connections
// shared by all requests of one client, a per-exchange time-out, and prompt
// ends for cancelled or expired contexts.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/context.hpp"
#include "base/result.hpp"
#include "base/time.hpp"

namespace tarn::komari {

// The reply of one exchange: the status code and the whole body.
struct HTTPReply {
  long status = 0;
  std::string body;
};

// One HTTP request; `headers` are whole header lines ("Accept: ...", or
// "Accept:" to leave out a header the library would add by itself).
struct HTTPRequest {
  bool post = false;
  std::string url;
  std::string body;
  std::vector<std::string> headers;
};

class Transport {
 public:
  // `timeout` bounds each whole exchange (connect, send, headers, body).
  explicit Transport(base::Duration timeout);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Makes one exchange, bounded by the time-out and by `ctx`. Fails with the
  // library's message, or with the context's error (kind kept) once it ended.
  base::Result<HTTPReply> exchange(const base::Context& ctx, const HTTPRequest& req) const;

 private:
  struct Session;
  std::unique_ptr<Session> checkout() const;
  void giveBack(std::unique_ptr<Session> s) const;

  base::Duration timeout_;
  std::string noProxy_;  // hosts reached directly even when a proxy is set
  mutable std::mutex mu_;
  // Idle sessions, each with its own kept-alive connections; the most
  // recently used one is handed out first so that a sequence of calls on one
  // thread stays on one connection.
  mutable std::vector<std::unique_ptr<Session>> idle_;
};

}  // namespace tarn::komari
