#include "komari/http_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace tarn::komari {

namespace {

// How long one wait for network activity may last before the context is
// looked at again; this bounds how late a cancellation is noticed.
constexpr int kPollMillis = 20;

// Spare bytes behind a reply body; the JSON reader wants 64.
constexpr std::size_t kBodyPadding = 64;

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where a reply body goes; the handle tells the announced length.
struct BodySink {
  CURL* easy = nullptr;
  std::string* body = nullptr;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  if (sink->body->empty()) {
    // Room for the whole announced body and the JSON reader's padding, so
    // that a large reply is neither regrown nor copied again for parsing.
    curl_off_t length = -1;
    if (curl_easy_getinfo(sink->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0) {
      sink->body->reserve(static_cast<std::size_t>(length) + kBodyPadding);
    }
  }
  sink->body->append(data, size * count);
  return size * count;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) return false;
    list = next;
    return true;
  }
};

// The hosts never reached through a proxy: those of no_proxy/NO_PROXY, plus
// the loopback addresses, which a proxy could not reach for us anyway (the
// same rule as Go's ProxyFromEnvironment).
std::string noProxyHosts() {
  std::string list;
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      list = value;
      break;
    }
  }
  if (!list.empty()) list += ",";
  list += "localhost,127.0.0.0/8,::1";
  return list;
}

}  // namespace

// One easy handle inside its own multi handle. The multi handle owns the
// connection cache, so connections stay open between exchanges of a session;
// driving the transfer ourselves lets us look at the context between waits.
struct Transport::Session {
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  ~Session() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
  }
  bool ok() const { return multi != nullptr && easy != nullptr; }
};

Transport::Transport(base::Duration timeout) : timeout_(timeout), noProxy_(noProxyHosts()) {
  globalInit();
}

Transport::~Transport() = default;

std::unique_ptr<Transport::Session> Transport::checkout() const {
  {
    std::lock_guard lock(mu_);
    if (!idle_.empty()) {
      auto s = std::move(idle_.back());
      idle_.pop_back();
      return s;
    }
  }
  return std::make_unique<Session>();
}

void Transport::giveBack(std::unique_ptr<Session> s) const {
  std::lock_guard lock(mu_);
  idle_.push_back(std::move(s));
}

base::Result<HTTPReply> Transport::exchange(const base::Context& ctx,
                                            const HTTPRequest& req) const {
  if (auto err = ctx.err()) return base::fail(std::move(*err));

  // The exchange ends at the client's time-out or the context's deadline,
  // whichever comes first.
  std::chrono::nanoseconds limit{timeout_};
  bool contextBound = false;
  if (auto left = ctx.remaining()) {
    if (*left <= std::chrono::nanoseconds::zero()) return base::fail(base::deadlineError());
    if (*left < limit) {
      limit = std::chrono::duration_cast<std::chrono::nanoseconds>(*left);
      contextBound = true;
    }
  }
  // Rounded up, so that a context-bound exchange ends at or after the
  // deadline; capped where a 32-bit long ends (about 24 days).
  const auto limitMs = static_cast<long>(
      std::clamp<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(limit).count(), 1,
                               std::numeric_limits<std::int32_t>::max()));

  auto session = checkout();
  if (!session->ok()) return base::fail("cannot create an HTTP handle");
  CURL* easy = session->easy;
  curl_easy_reset(easy);

  HeaderList headers;
  for (const auto& h : req.headers) {
    if (!headers.add(h)) return base::fail("out of memory for request headers");
  }
  HTTPReply reply;
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy_.c_str());
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limitMs);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
  BodySink sink{easy, &reply.body};
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
  if (req.post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req.body.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  CURLcode code = CURLE_OK;
  bool ended = false;  // the context ended during the transfer
  if (CURLMcode mc = curl_multi_add_handle(session->multi, easy); mc != CURLM_OK) {
    return base::fail(curl_multi_strerror(mc));
  }
  for (;;) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(session->multi, &running);
    if (mc != CURLM_OK) {
      curl_multi_remove_handle(session->multi, easy);
      return base::fail(curl_multi_strerror(mc));
    }
    if (running == 0) break;
    if (ctx.done()) {
      ended = true;
      break;
    }
    curl_multi_poll(session->multi, nullptr, 0, kPollMillis, nullptr);
  }
  if (!ended) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(session->multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) code = msg->data.result;
    }
  }
  // Taking the handle out mid-transfer closes that connection; a finished
  // one stays in the session's cache for the next exchange.
  curl_multi_remove_handle(session->multi, easy);
  long status = 0;
  if (!ended && code == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  giveBack(std::move(session));

  if (ended || (code != CURLE_OK && ctx.done())) {
    return base::fail(ctx.err().value_or(base::canceledError()));
  }
  if (code == CURLE_OPERATION_TIMEDOUT && contextBound) return base::fail(base::deadlineError());
  if (code != CURLE_OK) {
    std::string msg = errbuf[0] != '\0' ? std::string(errbuf) : curl_easy_strerror(code);
    const auto kind = code == CURLE_OPERATION_TIMEDOUT ? base::ErrorKind::deadline_exceeded
                                                       : base::ErrorKind::other;
    return base::fail(std::move(msg), kind);
  }
  reply.status = status;
  return reply;
}

}  // namespace tarn::komari
