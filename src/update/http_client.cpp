#include "update/http_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "base/text.hpp"
#include "net/headers.hpp"
#include "net/url.hpp"

namespace tarn::update {

namespace {

bool isRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

base::Error transportError(std::string_view url, base::Error cause) {
  return base::wrap(fmt::format("GET {}", net::maskUserInfo(url)), std::move(cause));
}

constexpr std::string_view kHTTPSOnly =
    "the update API URL is https, so every download and redirect must be https too";

}  // namespace

bool isHTTPS(std::string_view url) {
  auto parts = net::parseURL(url, /*anyScheme=*/true);
  return parts && base::toLowerAscii(parts->scheme) == "https";
}

namespace {

}  // namespace

HTTPClient::HTTPClient(base::Duration timeout, Credentials credentials, net::Settings settings,
                       bool httpsOnly)
    : timeout_(timeout),
      credentials_(std::move(credentials)),
      settings_(std::move(settings)),
      httpsOnly_(httpsOnly) {}

base::Result<long> HTTPClient::get(const base::Context& ctx, const std::string& url,
                                   std::span<const std::string> headers,
                                   const BodyHandler& onBody, std::size_t bodyLimit) const {
  // One deadline for the whole exchange, redirects included.
  const net::Deadline deadline = net::Deadline::of(ctx, timeout_);
  // One session for every hop keeps the connection cache.
  net::Session session(settings_);

  std::string current = url;
  if (httpsOnly_ && !isHTTPS(current)) {
    return base::fail(transportError(current, base::Error(fmt::format("refused: {}", kHTTPSOnly))));
  }
  for (int redirects = 0;; ++redirects) {
    // The token is decided for this hop's URL alone.
    Request req{current, {headers.begin(), headers.end()}};
    // curl would send "Accept: */*" on its own; a request that names no
    // Accept header goes without one.
    if (!net::hasHeader(req.headers, "accept")) req.headers.emplace_back("Accept:");
    addAuth(req, credentials_);
    net::Request hop;
    hop.url = current;
    hop.headers = std::move(req.headers);
    hop.bodyLimit = bodyLimit;
    // No Accept-Encoding is offered: the archive is digested byte for byte
    // as published, so no server should be invited to re-encode it.

    // A redirect's body is held back: when it turns out to be the final
    // reply (no Location header) it is only ever quoted in an error, so the
    // start is enough.
    std::string held;
    auto out = session.perform(ctx, hop, deadline,
                               [&](const net::ReplyHead& head, std::string_view piece) {
                                 if (isRedirectStatus(head.status)) {
                                   const std::size_t room =
                                       kErrorBodyLimit - std::min(kErrorBodyLimit, held.size());
                                   held.append(piece.substr(0, std::min(piece.size(), room)));
                                   return true;
                                 }
                                 return onBody(head, piece);
                               });
    if (!out) return base::fail(transportError(current, std::move(out.error())));
    if (out->stopped || out->redirect.empty()) {
      if (!held.empty()) onBody(net::ReplyHead{out->status, -1}, held);
      return out->status;
    }
    if (redirects >= kMaxRedirects) {
      return base::fail(transportError(
          current, base::Error(fmt::format("stopped after {} redirects", kMaxRedirects))));
    }
    if (httpsOnly_ && !isHTTPS(out->redirect)) {
      return base::fail(transportError(
          current, base::Error(fmt::format("refused the redirect to {}: {}",
                                           net::maskUserInfo(out->redirect), kHTTPSOnly))));
    }
    current = out->redirect;
  }
}

base::Error httpStatusError(std::string_view url, long status, std::string_view body) {
  body = body.substr(0, std::min(body.size(), kErrorBodyLimit));
  return base::Error(fmt::format("GET {}: HTTP {}: {}", net::maskUserInfo(url), status,
                                 base::trimSpace(body)));
}

base::Result<std::string> getBody(const base::Context& ctx, const HTTPClient& client,
                                  const std::string& url, std::span<const std::string> headers,
                                  std::size_t bodyLimit) {
  net::BodyCollector collector;
  auto status = client.get(
      ctx, url, headers,
      [&](const net::ReplyHead& head, std::string_view piece) { return collector(head, piece); },
      bodyLimit);
  if (!status) return base::fail(std::move(status.error()));
  if (!net::isSuccess(*status)) return base::fail(httpStatusError(url, *status, collector.body()));
  return std::move(collector.body());
}

}  // namespace tarn::update
