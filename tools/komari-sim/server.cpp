#include "server.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <thread>
#include <vector>

#include "json_writer.hpp"
#include "rpc.hpp"
#include "times.hpp"

namespace komari_sim {
namespace {

constexpr size_t kLogLimit = 200;
constexpr auto kHangLimit = std::chrono::minutes(10);
constexpr const char* kPrivateSiteBody =
    R"({"status":"error","message":"Private site is enabled, please login first."})";

// The connection a request arrived on, identified by the reset epoch in
// which it was last counted. Every connection is served by its own thread.
thread_local long tlCountedEpoch = 0;
// The log entry of the request the thread is answering.
thread_local long tlRequestSeq = 0;

// Runs each accepted connection on a thread of its own, so that hung or slow
// requests never hold up other clients. Waits briefly for them on shutdown;
// the count they share outlives the queue, as httplib deletes the queue
// while abandoned threads may still be finishing.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard<std::mutex> lock(state_->mu);
      ++state_->active;
    }
    std::thread([state = state_, fn = std::move(fn)] {
      tlCountedEpoch = 0;
      fn();
      std::lock_guard<std::mutex> lock(state->mu);
      --state->active;
      state->cv.notify_all();
    }).detach();
  }

  void shutdown() override {
    // Idle keep-alive connections notice the closed listener only at their
    // next poll; threads still busy after this get abandoned at exit.
    std::unique_lock<std::mutex> lock(state_->mu);
    state_->cv.wait_for(lock, std::chrono::seconds(1), [this] { return state_->active == 0; });
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    int active = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Finds the descriptor of the TCP connection that carries `req`. httplib does
// not hand out the socket, so it is found by its peer port among our own
// descriptors (the server makes no outgoing connections). Returns -1 if none.
// Only the hang and drop faults ask, so a walk over every possible descriptor
// is cheap enough; poll sorts out the open ones a block at a time.
int connectionFd(const httplib::Request& req) {
  rlimit limit{};
  const long most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                        ? static_cast<long>(limit.rlim_cur)
                        : 65536;
  constexpr int kBlock = 1024;
  std::vector<pollfd> block;
  block.reserve(kBlock);
  for (long first = 0; first < most; first += kBlock) {
    block.clear();
    for (long fd = first; fd < std::min(most, first + kBlock); ++fd) {
      block.push_back(pollfd{static_cast<int>(fd), 0, 0});
    }
    if (::poll(block.data(), static_cast<nfds_t>(block.size()), 0) < 0) return -1;
    for (const pollfd& p : block) {
      if ((p.revents & POLLNVAL) != 0) continue;
      sockaddr_storage peer{};
      socklen_t len = sizeof peer;
      if (::getpeername(p.fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
      int port = -1;
      if (peer.ss_family == AF_INET) {
        port = ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
      } else if (peer.ss_family == AF_INET6) {
        port = ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
      }
      if (port == req.remote_port) return p.fd;
    }
  }
  return -1;
}

// Returns true once the client has closed its side of the connection.
bool peerClosed(int fd) {
  if (fd < 0) return false;
#ifdef POLLRDHUP
  constexpr short kPeerHangUp = POLLRDHUP;  // Linux reports a half-closed peer at once
#else
  constexpr short kPeerHangUp = 0;
#endif
  pollfd p{fd, static_cast<short>(POLLIN | kPeerHangUp), 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if ((p.revents & (kPeerHangUp | POLLHUP | POLLERR)) != 0) return true;
  char c = 0;
  return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

const char* kJson = "application/json; charset=utf-8";

}  // namespace

SimServer::SimServer(Options options)
    : options_(std::move(options)),
      fleet_(options_.nodes, options_.seed, nowUnixNanos() / 1'000'000'000LL,
             options_.healthFixtures),
      http_(std::make_unique<httplib::Server>()),
      shape_(options_.shape),
      faults_(options_.faults) {
  http_->new_task_queue = [] { return new ConnectionThreads(); };
  http_->set_keep_alive_max_count(1'000'000);
  http_->set_keep_alive_timeout(30);
  http_->set_read_timeout(30, 0);
  http_->set_write_timeout(30, 0);
  http_->set_tcp_nodelay(true);
  routes();
}

SimServer::~SimServer() = default;

int SimServer::bind() {
  if (options_.port == 0) {
    return http_->bind_to_any_port("127.0.0.1");
  }
  return http_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
}

void SimServer::run() {
  // The warm-up thread only fills a cache behind a mutex; it may still be
  // running when the process ends.
  std::thread([this] { fleet_.warmUp(nowUnixNanos()); }).detach();
  http_->listen_after_bind();
}

void SimServer::stop() {
  {
    std::lock_guard<std::mutex> lock(stopMu_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  http_->stop();
}

bool SimServer::pause(std::chrono::milliseconds d) {
  std::unique_lock<std::mutex> lock(stopMu_);
  return !stopCv_.wait_for(lock, d, [this] { return stopping_; });
}

bool SimServer::isAdmin(const httplib::Request& req) const {
  if (options_.apiKey.empty()) return false;
  auto range = req.headers.equal_range("Authorization");
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == "Bearer " + options_.apiKey) return true;
  }
  return false;
}

Shape SimServer::admit(const httplib::Request& req) {
  const long epoch = epoch_.load();
  if (tlCountedEpoch != epoch) {
    tlCountedEpoch = epoch;
    ++connections_;
  }
  ++requests_;
  if (req.path == "/api/rpc2") ++rpcRequests_;
  Shape shape;
  {
    std::lock_guard<std::mutex> lock(mu_);
    LoggedRequest entry{req.method, req.path, req.body, {}, ++nextSeq_, 0};
    tlRequestSeq = entry.seq;
    for (const auto& [k, v] : req.headers) {
      // httplib files the socket addresses among the headers; no client sent them.
      if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT")
        continue;
      entry.headers.emplace_back(k, v);
    }
    log_.push_back(std::move(entry));
    while (log_.size() > kLogLimit) log_.pop_front();
    shape = shape_;
  }
  if (shape.latency.count() > 0) pause(shape.latency);
  return shape;
}

const Fault* SimServer::faultFor(const std::string& method, Fault& storage) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = faults_.find(method);
  if (it == faults_.end() && method != "public") it = faults_.find("*");
  if (it == faults_.end()) return nullptr;
  storage = it->second;
  return &storage;
}

namespace {

// The reply object a fault of the reply's content gives in place of the
// method's own (an error, a broken or empty envelope, a result of the wrong
// shape); nothing for the kinds that act on the exchange.
std::optional<std::string> faultyContent(const Fault& f, const std::string& method,
                                         const std::string& idJson, bool isPublic) {
  using K = Fault::Kind;
  switch (f.kind) {
    case K::Rpc:
      if (isPublic) {
        JsonWriter w;
        w.beginObject().member("status", "error").member("message", f.message).endObject();
        return w.take();
      }
      return errorEnvelope(idJson, f.code, f.message);
    case K::Malformed:
      return isPublic ? R"({"status":"success","data":{"sitename":)"
                      : R"({"jsonrpc":"2.0","result":{"broken":)";
    case K::NoResult:
      return isPublic ? R"({"status":"success","message":""})"
                      : R"({"jsonrpc":"2.0","id":)" + idJson + "}";
    case K::NullResult:
      return isPublic ? R"({"status":"success","message":"","data":null})"
                      : resultEnvelope(idJson, "null");
    case K::BadType:
      if (isPublic) {
        return std::string(R"({"status":"success","message":"","data":)") +
               badTypeResult("common:getPublicInfo") + "}";
      }
      return resultEnvelope(idJson, badTypeResult(method));
    case K::Http:
    case K::Slow:
    case K::Hang:
    case K::Drop:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

void SimServer::reply(httplib::Response& res, std::string body, const char* contentType) {
  replyBytes_ += static_cast<long long>(body.size());
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
      if (it->seq == tlRequestSeq) {
        it->replyBytes = static_cast<long long>(body.size());
        break;
      }
    }
  }
  res.set_content(std::move(body), contentType);
}

bool SimServer::applyExchangeFault(const Fault& f, const httplib::Request& req,
                                   httplib::Response& res) {
  using K = Fault::Kind;
  switch (f.kind) {
    case K::Http:
      res.status = f.code;
      reply(res, "simulated HTTP " + std::to_string(f.code) + "\n", "text/plain; charset=utf-8");
      return true;
    case K::Slow:
      if (!pause(f.delay)) {
        res.status = 503;
        return true;
      }
      return false;
    case K::Hang: {
      // Wait until the client gives up or the server stops, checking now
      // and then so that abandoned requests do not pile up threads.
      const int fd = connectionFd(req);
      const auto until = std::chrono::steady_clock::now() + kHangLimit;
      while (std::chrono::steady_clock::now() < until && !peerClosed(fd) &&
             pause(std::chrono::milliseconds(100))) {
      }
      res.status = 503;
      res.set_header("Connection", "close");
      return true;
    }
    case K::Drop: {
      // shutdown() ends the exchange; closing the descriptor is left to httplib.
      const int fd = connectionFd(req);
      if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
      res.set_header("Connection", "close");
      return true;
    }
    default:
      return false;
  }
}

bool SimServer::applyFault(const Fault& f, const std::string& method, const std::string& idJson,
                           bool isPublic, const httplib::Request& req, httplib::Response& res) {
  if (auto content = faultyContent(f, method, idJson, isPublic)) {
    reply(res, std::move(*content), kJson);
    return true;
  }
  return applyExchangeFault(f, req, res);
}

void SimServer::handleRpc(const httplib::Request& req, httplib::Response& res) {
  const Shape shape = admit(req);
  const bool admin = isAdmin(req);
  if (shape.privateSite && !admin) {
    res.status = 401;
    reply(res, kPrivateSiteBody, kJson);
    return;
  }
  ParsedBody parsed = parseBody(req.body);
  if (parsed.batch && !shape.batches) {
    // As a strict proxy in front of the server answers a JSON array.
    parsed.ok = false;
    parsed.error.status = 400;
    parsed.error.body =
        R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"batch requests are not supported"}})";
  }
  if (!parsed.ok) {
    res.status = parsed.error.status;
    reply(res, std::move(parsed.error.body), parsed.error.contentType.c_str());
    return;
  }
  const std::map<int, Node> downed = downedNodes(fleet_, shape);
  const CallContext ctx{fleet_, shape, admin,
                        shape.frozenNanos != 0 ? shape.frozenNanos : nowUnixNanos(), &downed};
  if (!parsed.batch) {
    const RpcCall& call = parsed.calls.front();
    Fault storage;
    if (const Fault* f = faultFor(call.method, storage)) {
      if (applyFault(*f, call.method, call.idJson, false, req, res)) return;
    }
    reply(res, runCall(call, ctx), kJson);
    return;
  }
  // A batch is one exchange: a fault of the exchange (HTTP status, delay,
  // hang, drop) set on any of its methods acts on all of it, in the order of
  // the elements; faults of a reply's content act on that element alone.
  std::vector<std::optional<Fault>> faults;
  faults.reserve(parsed.calls.size());
  for (const RpcCall& call : parsed.calls) {
    Fault storage;
    const Fault* f = faultFor(call.method, storage);
    faults.push_back(f != nullptr ? std::optional<Fault>(*f) : std::nullopt);
  }
  for (const auto& f : faults) {
    if (f && applyExchangeFault(*f, req, res)) return;
  }
  std::vector<std::string> replies;
  replies.reserve(parsed.calls.size());
  for (std::size_t i = 0; i < parsed.calls.size(); ++i) {
    const RpcCall& call = parsed.calls[i];
    auto content = faults[i] ? faultyContent(*faults[i], call.method, call.idJson, false)
                             : std::nullopt;
    replies.push_back(content ? std::move(*content) : runCall(call, ctx));
  }
  // The server answers a batch of one with the bare reply object.
  if (replies.size() == 1) {
    reply(res, std::move(replies.front()), kJson);
    return;
  }
  std::size_t size = 2;
  for (const auto& r : replies) size += r.size() + 1;
  std::string body;
  body.reserve(size);
  body += '[';
  for (std::size_t i = 0; i < replies.size(); ++i) {
    if (i > 0) body += ',';
    body += replies[i];
    std::string().swap(replies[i]);
  }
  body += ']';
  reply(res, std::move(body), kJson);
}

void SimServer::handlePublic(const httplib::Request& req, httplib::Response& res) {
  const Shape shape = admit(req);
  Fault storage;
  if (const Fault* f = faultFor("public", storage)) {
    if (applyFault(*f, "public", "null", true, req, res)) return;
  }
  reply(res,
        std::string(R"({"status":"success","message":"","data":)") + publicInfoJson(shape) + "}",
        kJson);
}

std::string SimServer::statsJson() const {
  JsonWriter w;
  w.beginObject();
  w.member("connections", static_cast<std::int64_t>(connections_.load()));
  w.member("requests", static_cast<std::int64_t>(requests_.load()));
  w.member("rpc_requests", static_cast<std::int64_t>(rpcRequests_.load()));
  w.member("reply_bytes", static_cast<std::int64_t>(replyBytes_.load()));
  w.endObject();
  return w.take();
}

std::string SimServer::requestsJson() {
  std::lock_guard<std::mutex> lock(mu_);
  JsonWriter w;
  w.beginArray();
  for (const auto& r : log_) {
    w.beginObject();
    w.member("method", r.method);
    w.member("path", r.path);
    w.key("headers").beginObject();
    // Later values of a repeated header win, as in a plain map.
    std::map<std::string, std::string> merged;
    for (const auto& [k, v] : r.headers) merged[k] = v;
    for (const auto& [k, v] : merged) w.member(k, v);
    w.endObject();
    w.member("body", r.body);
    w.member("reply_bytes", static_cast<std::int64_t>(r.replyBytes));
    w.endObject();
  }
  w.endArray();
  return w.take();
}

void SimServer::routes() {
  auto& s = *http_;
  s.Post("/api/rpc2",
         [this](const httplib::Request& req, httplib::Response& res) { handleRpc(req, res); });
  auto notAllowed = [this](const httplib::Request& req, httplib::Response& res) {
    admit(req);
    res.status = 405;
    reply(res, "405 method not allowed", "text/plain");
  };
  s.Get("/api/rpc2", notAllowed);
  s.Put("/api/rpc2", notAllowed);
  s.Delete("/api/rpc2", notAllowed);
  s.Patch("/api/rpc2", notAllowed);
  s.Options("/api/rpc2", notAllowed);
  s.Get("/api/public",
        [this](const httplib::Request& req, httplib::Response& res) { handlePublic(req, res); });

  s.Get("/__sim/stats", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(statsJson(), kJson);
  });
  s.Get("/__sim/requests", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(requestsJson(), kJson);
  });
  s.Post("/__sim/reset", [this](const httplib::Request&, httplib::Response& res) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      log_.clear();
      connections_ = 0;
      requests_ = 0;
      rpcRequests_ = 0;
      replyBytes_ = 0;
      ++epoch_;
    }
    res.set_content("{}", kJson);
  });
  s.Post("/__sim/fault", [this](const httplib::Request& req, httplib::Response& res) {
    std::string error;
    {
      std::lock_guard<std::mutex> lock(mu_);
      error = applyFaultSetting(req.body, faults_);
    }
    if (!error.empty()) {
      res.status = 400;
      res.set_content(error + "\n", "text/plain");
      return;
    }
    res.set_content("{}", kJson);
  });
  s.Post("/__sim/option", [this](const httplib::Request& req, httplib::Response& res) {
    std::string error;
    {
      std::lock_guard<std::mutex> lock(mu_);
      error = applyShapeOption(req.body, shape_);
    }
    if (!error.empty()) {
      res.status = 400;
      res.set_content(error + "\n", "text/plain");
      return;
    }
    res.set_content("{}", kJson);
  });
}

}  // namespace komari_sim
