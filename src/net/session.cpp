#include "net/session.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>

#include "base/text.hpp"
#include "net/headers.hpp"
#include "net/libcurl.hpp"
#include "net/tls.hpp"

namespace tarn::net {

namespace {

// The longest wait for network activity. A cancellation wakes the wait at
// once (curl_multi_wakeup), curl shortens it to its own next time-out, and
// the context's deadline shortens it too; so this only bounds a wait that
// nothing else would end.
constexpr int kLongestWaitMillis = 60 * 1000;

// How long a wait may last for the context's deadline to be noticed.
int waitMillis(const base::Context& ctx) {
  const auto left = ctx.remaining();
  if (!left) return kLongestWaitMillis;
  return static_cast<int>(std::clamp<std::int64_t>(
      std::chrono::ceil<std::chrono::milliseconds>(*left).count(), 0, kLongestWaitMillis));
}

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HeaderList {
  curl_slist* list = nullptr;
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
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

bool isRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

base::Error tooLarge(std::size_t limit) {
  return base::Error("reply larger than " + base::sizeText(limit));
}

// What the write callback of one exchange shares with perform().
struct Transfer {
  CURL* easy = nullptr;
  const BodyHandler* onBody = nullptr;
  std::size_t limit = 0;
  std::optional<ReplyHead> head;  // known from the first piece of body on
  std::size_t received = 0;
  bool stopped = false;
  std::optional<base::Error> failure;  // why the callback ended the transfer
};

std::size_t takePiece(Transfer& t, char* data, std::size_t n) {
  if (!t.head) {
    ReplyHead head;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &head.status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
      head.announcedLength = length;
    }
    t.head = head;
    // A body announced larger than the cap is refused before any of it is
    // kept, so that no one reserves room for it either.
    if (head.announcedLength > 0 && static_cast<std::uint64_t>(head.announcedLength) > t.limit) {
      t.failure = tooLarge(t.limit);
      return 0;
    }
  }
  if (n > t.limit - t.received) {
    t.failure = tooLarge(t.limit);
    return 0;
  }
  t.received += n;
  if (!(*t.onBody)(*t.head, std::string_view(data, n))) {
    t.stopped = true;
    return 0;  // ends the transfer
  }
  return n;
}

// Nothing thrown here may unwind through curl's C frames: every exception
// becomes a failed transfer.
std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  try {
    return takePiece(*t, data, size * count);
  } catch (const std::bad_alloc&) {
    t->failure = base::Error("out of memory for the reply");
  } catch (const std::exception& e) {
    t->failure = base::Error(e.what());
  } catch (...) {
    t->failure = base::Error("reading the reply failed");
  }
  return 0;
}

// The time left as curl's milliseconds: rounded up, so that a context-bound
// exchange ends at or after the deadline, and capped where a 32-bit long
// ends (about 24 days).
long limitMillis(base::Clock::duration left) {
  return static_cast<long>(std::clamp<std::int64_t>(
      std::chrono::ceil<std::chrono::milliseconds>(left).count(), 1,
      std::numeric_limits<std::int32_t>::max()));
}

// The folder of hashed certificates libcurl was built to trust beside its
// bundle (on Debian /etc/ssl/certs), or "" when it has none that OpenSSL can
// look issuers up in. Asked once, of a handle that is fresh or just reset.
const std::string& systemCADir(CURL* easy) {
  static const std::string dir = [easy] {
    char* path = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &path) != CURLE_OK || path == nullptr) {
      return std::string();
    }
    return isHashedCertDir(path) ? std::string(path) : std::string();
  }();
  return dir;
}

// Which certificates the exchange trusts. Verification itself is set on
// apart from this and stays on.
void trust(CURL* easy, const Settings& settings) {
  if (!settings.caFile.empty()) {
    // The bundle replaces the system's store, the folder beside it too.
    curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    return;
  }
  // From the system's bundle OpenSSL would parse every certificate into the
  // connection's store, about 1.1 MB that a long-lived connection keeps;
  // from a hashed folder it reads only the issuers a server's chain names.
  // A TLS library that takes no folder (Schannel) refuses the option and
  // keeps its own store.
  const std::string& dir = settings.caDir.empty() ? systemCADir(easy) : settings.caDir;
  if (!dir.empty() && curl_easy_setopt(easy, CURLOPT_CAPATH, dir.c_str()) == CURLE_OK) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  }
}

}  // namespace

Deadline Deadline::of(const base::Context& ctx, base::Duration timeout) {
  Deadline d;
  if (timeout > 0) d.at = base::deadlineAfter(base::Clock::now(), base::clockDuration(timeout));
  if (auto c = ctx.deadline(); c && (!d.at || *c <= *d.at)) {
    d.at = *c;
    d.contextBound = true;
  }
  return d;
}

struct Session::Handles {
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  ~Handles() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
  }
  bool ok() const { return multi != nullptr && easy != nullptr; }
};

Session::Session(Settings settings) : settings_(std::move(settings)), noProxy_(noProxyHosts()) {
  globalInit();
  handles_ = std::make_unique<Handles>();
}

Session::~Session() = default;

base::Result<Outcome> Session::perform(const base::Context& ctx, const Request& req,
                                       const Deadline& deadline, const BodyHandler& onBody) {
  if (auto err = ctx.err()) return base::fail(std::move(*err));
  long limitMs = 0;  // 0: no limit
  if (deadline.at) {
    const auto left = *deadline.at - base::Clock::now();
    if (left <= base::Clock::duration::zero()) {
      return base::fail(deadline.contextBound
                            ? base::deadlineError()
                            : base::Error("request timed out", base::ErrorKind::deadline_exceeded));
    }
    limitMs = limitMillis(left);
  }
  if (auto loaded = loadLibcurl(); !loaded) return base::fail(std::move(loaded.error()));
  if (!handles_->ok()) return base::fail("cannot create an HTTP handle");

  // A header line with a line break would end the header early and smuggle
  // in lines of its own; such a value is refused rather than sent.
  HeaderList headers;
  for (const auto& line : req.headers) {
    if (!headerLineIsSafe(line)) {
      return base::fail(fmt::format("invalid value for header {}",
                                    base::quote(line.substr(0, line.find(':')))));
    }
    if (!headers.add(line)) return base::fail("out of memory for request headers");
  }

  CURL* easy = handles_->easy;
  CURLM* multi = handles_->multi;
  curl_easy_reset(easy);  // keeps the connection cache
  Transfer transfer;
  transfer.easy = easy;
  transfer.onBody = &onBody;
  transfer.limit = req.bodyLimit;
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy_.c_str());
  // Redirects are the caller's business, one request per hop, never curl's:
  // that way no header is carried to a new URL unseen.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Verification stays on whatever else is set.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  trust(easy, settings_);
#if defined(_WIN32) && defined(CURLSSLOPT_REVOKE_BEST_EFFORT)
  // Schannel checks revocation and fails when the revocation server cannot
  // be reached (behind proxies, offline); a revoked certificate still fails.
  curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
  if (limitMs > 0) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limitMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limitMs);
  }
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onWrite);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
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
  if (CURLMcode mc = curl_multi_add_handle(multi, easy); mc != CURLM_OK) {
    return base::fail(curl_multi_strerror(mc));
  }
  {
    // The thread sleeps until the reply moves or the context is cancelled:
    // an exchange costs one wake-up for each piece of its reply, however
    // long the server takes, instead of one every few milliseconds.
    const base::CancelWake wake = ctx.onCancel([multi] { curl_multi_wakeup(multi); });
    for (;;) {
      int running = 0;
      CURLMcode mc = curl_multi_perform(multi, &running);
      if (mc != CURLM_OK) {
        curl_multi_remove_handle(multi, easy);
        return base::fail(curl_multi_strerror(mc));
      }
      if (running == 0) break;
      if (ctx.done()) {
        ended = true;
        break;
      }
      curl_multi_poll(multi, nullptr, 0, waitMillis(ctx), nullptr);
    }
  }
  if (!ended) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) code = msg->data.result;
    }
  }
  // Taking the handle out mid-transfer closes that connection; a finished
  // one stays in the session's cache for the next exchange.
  curl_multi_remove_handle(multi, easy);
  Outcome out;
  if (!ended && code == CURLE_OK) {
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &out.status);
    const char* location = nullptr;
    if (isRedirectStatus(out.status) &&
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
      out.redirect = location;
    }
  }
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);

  if (transfer.stopped) {
    out.status = transfer.head->status;
    out.stopped = true;
    return out;
  }
  if (transfer.failure) return base::fail(std::move(*transfer.failure));
  if (ended || (code != CURLE_OK && ctx.done())) {
    return base::fail(ctx.err().value_or(base::canceledError()));
  }
  if (code == CURLE_OPERATION_TIMEDOUT && deadline.contextBound) {
    return base::fail(base::deadlineError());
  }
  if (code != CURLE_OK) {
    std::string msg = errbuf[0] != '\0' ? std::string(errbuf) : curl_easy_strerror(code);
    const auto kind = code == CURLE_OPERATION_TIMEDOUT ? base::ErrorKind::deadline_exceeded
                                                       : base::ErrorKind::other;
    return base::fail(std::move(msg), kind);
  }
  return out;
}

SessionPool::SessionPool(Settings settings) : settings_(std::move(settings)) {}

SessionPool::~SessionPool() = default;

base::Result<Outcome> SessionPool::perform(const base::Context& ctx, const Request& req,
                                           const Deadline& deadline,
                                           const BodyHandler& onBody) const {
  std::unique_ptr<Session> session;
  {
    std::lock_guard lock(mu_);
    if (!idle_.empty()) {
      session = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!session) session = std::make_unique<Session>(settings_);
  auto out = session->perform(ctx, req, deadline, onBody);
  std::lock_guard lock(mu_);
  idle_.push_back(std::move(session));
  return out;
}

}  // namespace tarn::net
