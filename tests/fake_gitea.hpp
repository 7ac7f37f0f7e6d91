// FakeGitea stands in for a Gitea server holding tarn's releases: the release
// API of one repository, asset downloads, redirects and error pages, on
// 127.0.0.1 with a port of its own. A second loopback server on another port
// stands for another host (a CDN or object store serving the assets), so that
// tests can tell which origin received which headers. Either server may speak
// https instead, with a certificate from a CA of the test's own (caFile()).
//
// Header-only: the servers run in threads of the test process.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "private_ca_site.hpp"
#include "serve_thread.hpp"

namespace tarn::testing {

/// Which of the two loopback servers.
enum class Host { api, other };

/// What a server speaks.
enum class Scheme { http, https };

/// One request as a server received it.
struct SeenRequest {
  Host host = Host::api;
  std::string target;  ///< the request target as sent, still percent-encoded
  std::string path;    ///< the decoded path
  std::vector<std::pair<std::string, std::string>> headers;

  /// The value of the first header named `name` (any case), or "" when absent.
  std::string header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
      if (sameName(k, name)) return v;
    }
    return {};
  }
  /// True when a header named `name` was sent.
  bool has(const std::string& name) const {
    for (const auto& kv : headers) {
      if (sameName(kv.first, name)) return true;
    }
    return false;
  }

 private:
  static bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  }
};

/// What a route answers.
struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/octet-stream";
  std::string location;  ///< sets a Location header when not empty
  std::chrono::milliseconds delay{0};  ///< waits this long before answering
  /// Sends this many bytes of the body, then waits for FakeGitea::release()
  /// before the rest; absent: the whole body at once.
  std::optional<std::size_t> holdAt{};
};

class FakeGitea {
 public:
  /// Starts both servers, each speaking `api` or `other`. The repository
  /// API lives under /api/v1/repos/tarn/tarn.
  explicit FakeGitea(Scheme api = Scheme::http, Scheme other = Scheme::http)
      : repoPath_("/api/v1/repos/tarn/tarn") {
    if (api == Scheme::https || other == Scheme::https) makeCertificates();
    start(api_, Host::api, api);
    start(other_, Host::other, other);
  }

  FakeGitea(const FakeGitea&) = delete;
  FakeGitea& operator=(const FakeGitea&) = delete;

  ~FakeGitea() {
    // A held reply would keep its server thread from ending.
    release();
    for (Side* s : {&api_, &other_}) {
      s->server->stop();
      if (s->thread.joinable()) s->thread.join();
    }
  }

  /// "http://127.0.0.1:PORT/api/v1/repos/tarn/tarn" (https for an https API).
  std::string apiURL() const { return url(Host::api, repoPath_); }
  /// The API path of the repository, "/api/v1/repos/OWNER/REPO".
  const std::string& repoPath() const { return repoPath_; }
  /// An absolute URL for `path` on one of the servers.
  std::string url(Host host, const std::string& path) const {
    const char* scheme = side(host).scheme == Scheme::https ? "https" : "http";
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(side(host).port) + path;
  }
  /// The port a server listens on.
  int port(Host host) const { return side(host).port; }
  /// The PEM file of the CA that signed the https servers' certificate.
  std::filesystem::path caFile() const { return certDir_.path() / "ca.pem"; }

  /// Answers GET `path` (decoded) on `host` with `reply`, replacing any
  /// earlier route for it.
  void route(Host host, const std::string& path, Reply reply) {
    std::lock_guard lock(mu_);
    routes_[{host, path}] = std::move(reply);
  }
  /// Answers with a 302 to `location`.
  void redirect(Host host, const std::string& path, const std::string& location) {
    route(host, path, Reply{302, "", "text/plain", location, {}});
  }
  /// Serves `json` as the latest release.
  void latest(const std::string& json) {
    route(Host::api, repoPath_ + "/releases/latest", Reply{200, json, "application/json", "", {}});
  }
  /// Serves `json` as the release of `tag` (given unescaped).
  void tagged(const std::string& tag, const std::string& json) {
    route(Host::api, repoPath_ + "/releases/tags/" + tag,
          Reply{200, json, "application/json", "", {}});
  }

  /// Lets every reply held at Reply::holdAt go on, now and from now on.
  void release() {
    {
      std::lock_guard lock(mu_);
      released_ = true;
    }
    changed_.notify_all();
  }

  /// Waits until a request for `path` (decoded) has arrived, at most
  /// `limit`; true when one did.
  bool waitForRequest(const std::string& path,
                      std::chrono::seconds limit = std::chrono::seconds(30)) const {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, limit, [&] {
      for (const auto& r : seen_) {
        if (r.path == path) return true;
      }
      return false;
    });
  }

  /// Every request so far, in the order they arrived.
  std::vector<SeenRequest> requests() const {
    std::lock_guard lock(mu_);
    return seen_;
  }
  /// The requests whose decoded path is `path`.
  std::vector<SeenRequest> requestsFor(const std::string& path) const {
    std::vector<SeenRequest> out;
    for (auto& r : requests()) {
      if (r.path == path) out.push_back(std::move(r));
    }
    return out;
  }

  /// A release record as Gitea writes it, with `assets` as (name, URL) pairs.
  static std::string releaseJSON(const std::string& tag,
                                 const std::vector<std::pair<std::string, std::string>>& assets) {
    std::string out = "{\"id\":1,\"tag_name\":\"" + tag + "\",\"name\":\"tarn " + tag +
                      "\",\"draft\":false,\"prerelease\":false,\"assets\":[";
    for (std::size_t i = 0; i < assets.size(); ++i) {
      if (i > 0) out += ",";
      out += "{\"id\":" + std::to_string(i + 10) + ",\"name\":\"" + assets[i].first +
             "\",\"size\":1,\"browser_download_url\":\"" + assets[i].second + "\"}";
    }
    out += "]}";
    return out;
  }

 private:
  struct Side {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    Scheme scheme = Scheme::http;
  };

  const Side& side(Host host) const { return host == Host::api ? api_ : other_; }

  // A CA and a certificate for 127.0.0.1 that it signed.
  void makeCertificates() {
    auto caKey = ca_detail::newKey();
    auto ca = ca_detail::makeCert("fake Gitea CA", caKey.get(), nullptr, caKey.get(), 1);
    auto key = ca_detail::newKey();
    auto leaf = ca_detail::makeCert("127.0.0.1", key.get(), ca.get(), caKey.get(), 2);
    ca_detail::writePEM(caFile(), ca.get(), nullptr);
    ca_detail::writePEM(certDir_.path() / "server.pem", leaf.get(), nullptr);
    ca_detail::writePEM(certDir_.path() / "server.key", nullptr, key.get());
  }

  void start(Side& s, Host host, Scheme scheme) {
    s.scheme = scheme;
    if (scheme == Scheme::https) {
      auto tls = std::make_unique<httplib::SSLServer>((certDir_.path() / "server.pem").c_str(),
                                                      (certDir_.path() / "server.key").c_str());
      if (!tls->is_valid()) throw std::runtime_error("fake Gitea: TLS server setup failed");
      s.server = std::move(tls);
    } else {
      s.server = std::make_unique<httplib::Server>();
    }
    s.server->Get(".*", [this, host](const httplib::Request& req, httplib::Response& res) {
      serve(host, req, res);
    });
    s.port = s.server->bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("fake Gitea: cannot bind a loopback port");
    s.thread = serveInThread(*s.server);
  }

  void serve(Host host, const httplib::Request& req, httplib::Response& res) {
    SeenRequest seen;
    seen.host = host;
    seen.target = req.target;
    seen.path = req.path;
    for (const auto& kv : req.headers) seen.headers.emplace_back(kv.first, kv.second);
    Reply reply{404, "{\"message\":\"The target couldn't be found.\"}", "application/json", "", {}};
    {
      std::lock_guard lock(mu_);
      seen_.push_back(std::move(seen));
      if (auto it = routes_.find({host, req.path}); it != routes_.end()) reply = it->second;
    }
    changed_.notify_all();
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    res.status = reply.status;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    if (!reply.holdAt) {
      res.set_content(reply.body, reply.contentType.c_str());
      return;
    }
    const std::size_t at = std::min(*reply.holdAt, reply.body.size());
    res.set_content_provider(
        reply.body.size(), reply.contentType,
        [this, body = reply.body, at](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset < at) return sink.write(body.data() + offset, at - offset);
          {
            std::unique_lock lock(mu_);
            changed_.wait(lock, [&] { return released_; });
          }
          return sink.write(body.data() + offset, body.size() - offset);
        });
  }

  std::string repoPath_;
  base::testing::TestDir certDir_;
  Side api_;
  Side other_;
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;  // a request arrived, or release()
  bool released_ = false;
  std::map<std::pair<Host, std::string>, Reply> routes_;
  std::vector<SeenRequest> seen_;
};

}  // namespace tarn::testing
