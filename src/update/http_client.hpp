#pragma once
// The updater's HTTP client: GET only, TLS verification on, proxies from the
// environment, redirects followed one hop at a time so that the access token
// is decided anew for every URL (see auth.hpp), and so that an update that
// began over https never takes a step over anything else.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/context.hpp"
#include "base/result.hpp"
#include "base/time.hpp"
#include "net/body.hpp"
#include "net/session.hpp"
#include "update/auth.hpp"

namespace tarn::update {

// Receives the final reply: its status code with each piece of its body, in
// order. Returns false to stop reading; the exchange then ends without error.
using BodyHandler = net::BodyHandler;

// The largest release reply read (the JSON of one release).
inline constexpr std::size_t kReleaseLimit = 16 * net::kMiB;
// The largest download: the archive, or the checksum list.
inline constexpr std::size_t kDownloadLimit = 256 * net::kMiB;

class HTTPClient {
 public:
  // How many redirects one exchange follows before it fails.
  static constexpr int kMaxRedirects = 10;

  // `timeout` bounds each exchange, redirects and the whole body included.
  // With `httpsOnly` every URL requested, each redirect's target among them,
  // must be https: anyone on the path could swap a plain http download and
  // the checksum list beside it alike.
  HTTPClient(base::Duration timeout, Credentials credentials, net::Settings settings = {},
             bool httpsOnly = false);

  // Sends a GET for `url` with the extra `headers` (plus the token where
  // addAuth allows it), follows redirects and hands the final reply's body to
  // `onBody`. Returns the final status code. The exchange ends at the
  // client's time-out or the context's end, whichever comes first; a body
  // past `bodyLimit` fails it; failures read "GET <url>: <reason>" (the
  // URL's password masked). A URL that is not https where the client wants
  // https fails before anything is sent to it.
  base::Result<long> get(const base::Context& ctx, const std::string& url,
                         std::span<const std::string> headers, const BodyHandler& onBody,
                         std::size_t bodyLimit = kDownloadLimit) const;

 private:
  base::Duration timeout_;
  Credentials credentials_;
  net::Settings settings_;
  bool httpsOnly_ = false;
};

// True when `url` is an absolute https URL.
bool isHTTPS(std::string_view url);

// The first 4096 bytes of an error reply's body, trimmed, as
// "GET %s: HTTP %d: %s".
base::Error httpStatusError(std::string_view url, long status, std::string_view body);

// How much of an error reply's body is quoted.
inline constexpr std::size_t kErrorBodyLimit = net::kErrorBodyLimit;

// GETs `url` and returns the whole body of a 2xx reply; any other status
// fails with httpStatusError(). `headers` are extra header lines.
base::Result<std::string> getBody(const base::Context& ctx, const HTTPClient& client,
                                  const std::string& url, std::span<const std::string> headers,
                                  std::size_t bodyLimit = kDownloadLimit);

}  // namespace tarn::update
