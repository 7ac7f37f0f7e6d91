/*
 * Splits URLs with libcurl's parser, and works on plain text for two other jobs: masking a
 * password and recognising a loopback host. parseURL copies each part out of a temporary curl
 * handle, so its result outlives that handle. maskUserInfo does not parse and cannot refuse its
 * input, so it also takes text that parseURL would reject.
 */
#include "net/url.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "base/text.hpp"
#include "net/libcurl.hpp"

namespace tarn::net {

namespace {

struct URLFree {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

// Copies one part into a string and frees curl's buffer; nullopt means curl gave no such part.
std::optional<std::string> part(CURLU* h, CURLUPart which, unsigned int flags = 0) {
  char* value = nullptr;
  if (curl_url_get(h, which, &value, flags) != CURLUE_OK || value == nullptr) {
    curl_free(value);
    return std::nullopt;
  }
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

base::Result<URLParts> parseURL(std::string_view url, bool anyScheme) {
  // Must succeed before the first curl_url call below.
  if (auto loaded = loadLibcurl(); !loaded) return base::fail(std::move(loaded.error()));
  std::unique_ptr<CURLU, URLFree> h(curl_url());
  if (!h) return base::fail("out of memory");
  // curl reads up to a NUL, which a string_view need not have.
  const std::string text(url);
  if (CURLUcode rc = curl_url_set(h.get(), CURLUPART_URL, text.c_str(),
                                  anyScheme ? CURLU_NON_SUPPORT_SCHEME : 0);
      rc != CURLUE_OK) {
    return base::fail(curl_url_strerror(rc));
  }
  URLParts out;
  out.scheme = part(h.get(), CURLUPART_SCHEME).value_or("");
  out.user = part(h.get(), CURLUPART_USER);
  out.password = part(h.get(), CURLUPART_PASSWORD);
  out.host = part(h.get(), CURLUPART_HOST).value_or("");
  out.port = part(h.get(), CURLUPART_PORT);
  out.portOrDefault = part(h.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
  out.path = part(h.get(), CURLUPART_PATH).value_or("");
  return out;
}

std::string maskUserInfo(std::string_view url) {
  // The authority starts after "scheme://" (or at the start, for a URL
  // given without a scheme) and ends before the path, query or fragment.
  const std::size_t sep = url.find("://");
  const std::size_t start = sep == std::string_view::npos ? 0 : sep + 3;
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const std::string_view authority = url.substr(start, end - start);
  // The last "@" ends the user information: a password with a raw "@" in
  // it is masked whole.
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  // The first colon ends the user name; without one there is no password to hide.
  const std::size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, start + colon + 1));
  out += "xxxxx";
  out += url.substr(start + at);
  return out;
}

namespace {

// Whether `s` is a dotted quad of decimal octets whose first is 127.
bool isLoopbackIPv4(std::string_view s) {
  int octets = 0;
  int first = -1;
  while (true) {
    const std::size_t dot = s.find('.');
    const std::string_view part = s.substr(0, dot);
    // At most three digits keeps value within 999, so it cannot overflow; the empty check refuses
    // "127..0.1" and a trailing dot.
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    if (first < 0) first = value;
    ++octets;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return octets == 4 && first == 127;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
  if (base::toLowerAscii(host) == "localhost") return true;
  // IPv6 counts only in brackets; a bare "::1" falls through to the IPv4 check and fails.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    const std::string_view inner = host.substr(1, host.size() - 2);
    if (inner == "::1") return true;
    constexpr std::string_view kMapped = "::ffff:";
    return base::toLowerAscii(inner.substr(0, kMapped.size())) == kMapped &&
           isLoopbackIPv4(inner.substr(std::min(kMapped.size(), inner.size())));
  }
  return isLoopbackIPv4(host);
}

}  // namespace tarn::net
