#include "net/url.hpp"

#include <curl/curl.h>

#include <memory>

#include "net/libcurl.hpp"

namespace tarn::net {

namespace {

struct URLFree {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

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
  if (auto loaded = loadLibcurl(); !loaded) return base::fail(std::move(loaded.error()));
  std::unique_ptr<CURLU, URLFree> h(curl_url());
  if (!h) return base::fail("out of memory");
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

}  // namespace tarn::net
