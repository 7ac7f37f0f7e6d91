#include "update/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/text.hpp"

namespace tarn::update {

namespace {

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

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

bool isRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A header line with a line break would end the header early and smuggle in
// lines of its own; such a value is refused rather than sent.
bool headerLineIsSafe(std::string_view line) {
  return line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool hasHeader(const std::vector<std::string>& lines, std::string_view lowerName) {
  for (const auto& line : lines) {
    const auto colon = line.find(':');
    if (colon != std::string::npos && base::toLowerAscii(line.substr(0, colon)) == lowerName) return true;
  }
  return false;
}

// What the curl callbacks of one hop share.
struct Hop {
  CURL* easy = nullptr;
  const BodyHandler* onBody = nullptr;
  const base::Context* ctx = nullptr;
  std::optional<long> status;  // known from the first piece of body on
  bool redirect = false;       // the reply is a redirect: its body is held back
  std::string held;            // the start of a redirect's body
  bool stopped = false;        // the handler asked to stop reading
};

std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const std::size_t n = size * count;
  if (!hop->status) {
    long code = 0;
    curl_easy_getinfo(hop->easy, CURLINFO_RESPONSE_CODE, &code);
    hop->status = code;
    hop->redirect = isRedirectStatus(code);
  }
  if (hop->redirect) {
    // A redirect without a Location header turns out to be the final reply;
    // its body is only ever quoted in an error, so the start is enough.
    const std::size_t room = kErrorBodyLimit - std::min(kErrorBodyLimit, hop->held.size());
    hop->held.append(data, std::min(n, room));
    return n;
  }
  if (!(*hop->onBody)(*hop->status, std::string_view(data, n))) {
    hop->stopped = true;
    return 0;  // ends the transfer
  }
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* hop = static_cast<const Hop*>(user);
  return hop->ctx->done() ? 1 : 0;
}

base::Error transportError(std::string_view url, base::Error cause) {
  return base::wrap(fmt::format("GET {}", url), std::move(cause));
}

}  // namespace

HTTPClient::HTTPClient(base::Duration timeout, Credentials credentials)
    : timeout_(timeout), credentials_(std::move(credentials)) {
  globalInit();
}

base::Result<long> HTTPClient::get(const base::Context& ctx, const std::string& url,
                                   std::span<const std::string> headers,
                                   const BodyHandler& onBody) const {
  // One deadline for the whole exchange: the client's time-out or the
  // context's deadline, whichever comes first.
  std::optional<base::Clock::time_point> deadline;
  bool contextBound = false;
  if (timeout_ > 0) deadline = base::deadlineAfter(base::Clock::now(), base::clockDuration(timeout_));
  if (auto d = ctx.deadline(); d && (!deadline || *d <= *deadline)) {
    deadline = *d;
    contextBound = true;
  }

  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return base::fail(transportError(url, base::Error("cannot create an HTTP handle")));

  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    if (auto err = ctx.err()) return base::fail(transportError(current, std::move(*err)));
    long limitMs = 0;  // 0: no limit
    if (deadline) {
      const auto left = *deadline - base::Clock::now();
      if (left <= base::Clock::duration::zero()) {
        return base::fail(transportError(
            current, contextBound ? base::deadlineError()
                                  : base::Error("request timed out", base::ErrorKind::deadline_exceeded)));
      }
      // Capped where a 32-bit long ends (about 24 days); the deadline check
      // before each hop still holds the whole exchange to the time-out.
      limitMs = static_cast<long>(
          std::clamp<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 1,
                                   std::numeric_limits<std::int32_t>::max()));
    }

    // The token is decided for this hop's URL alone.
    Request req{current, {headers.begin(), headers.end()}};
    // curl would send "Accept: */*" on its own; a request that names no
    // Accept header goes without one.
    if (!hasHeader(req.headers, "accept")) req.headers.emplace_back("Accept:");
    addAuth(req, credentials_);
    HeaderList headerList;
    for (const auto& line : req.headers) {
      if (!headerLineIsSafe(line)) {
        const auto colon = line.find(':');
        return base::fail(transportError(
            current, base::Error(fmt::format("invalid value for header {}",
                                             base::quote(line.substr(0, colon))))));
      }
      if (!headerList.add(line)) {
        return base::fail(transportError(current, base::Error("out of memory for request headers")));
      }
    }

    Hop hop;
    hop.easy = easy.get();
    hop.onBody = &onBody;
    hop.ctx = &ctx;
    char errbuf[CURL_ERROR_SIZE] = {};
    CURL* h = easy.get();
    curl_easy_reset(h);  // keeps the connection cache
    curl_easy_setopt(h, CURLOPT_URL, current.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Redirects are followed below, one request per hop, never by curl: that
    // way no header, the token least of all, is carried to a new URL unseen.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // No Accept-Encoding is offered: the archive is digested byte for byte
    // as published, so no server should be invited to re-encode it.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.list);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &hop);
    if (limitMs > 0) {
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limitMs);
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limitMs);
    }

    const CURLcode code = curl_easy_perform(h);
    if (code == CURLE_WRITE_ERROR && hop.stopped) return *hop.status;
    if (code == CURLE_ABORTED_BY_CALLBACK ||
        (code != CURLE_OK && ctx.done())) {
      return base::fail(transportError(current, ctx.err().value_or(base::canceledError())));
    }
    if (code == CURLE_OPERATION_TIMEDOUT && contextBound) {
      return base::fail(transportError(current, base::deadlineError()));
    }
    if (code != CURLE_OK) {
      std::string msg = errbuf[0] != '\0' ? std::string(errbuf) : curl_easy_strerror(code);
      const auto kind = code == CURLE_OPERATION_TIMEDOUT ? base::ErrorKind::deadline_exceeded
                                                         : base::ErrorKind::other;
      return base::fail(transportError(current, base::Error(std::move(msg), kind)));
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    const char* location = nullptr;
    if (isRedirectStatus(status)) curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr) {
      if (!hop.held.empty()) onBody(status, hop.held);
      return status;
    }
    if (redirects >= kMaxRedirects) {
      return base::fail(transportError(
          current, base::Error(fmt::format("stopped after {} redirects", kMaxRedirects))));
    }
    current = location;
  }
}

base::Error httpStatusError(std::string_view url, long status, std::string_view body) {
  body = body.substr(0, std::min(body.size(), kErrorBodyLimit));
  return base::Error(fmt::format("GET {}: HTTP {}: {}", url, status, base::trimSpace(body)));
}

base::Result<std::string> getBody(const base::Context& ctx, const HTTPClient& client,
                                  const std::string& url, std::span<const std::string> headers) {
  std::string body;
  auto status = client.get(ctx, url, headers, [&](long code, std::string_view piece) {
    if (code >= 200 && code <= 299) {
      body.append(piece);
      return true;
    }
    // Only the start of an error reply is quoted; the rest is not read.
    body.append(piece.substr(0, std::min(piece.size(), kErrorBodyLimit - body.size())));
    return body.size() < kErrorBodyLimit;
  });
  if (!status) return base::fail(std::move(status.error()));
  if (*status < 200 || *status > 299) return base::fail(httpStatusError(url, *status, body));
  return body;
}

}  // namespace tarn::update
