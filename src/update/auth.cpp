#include "update/auth.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "base/text.hpp"

namespace tarn::update {

namespace {

std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

struct URLHandleFree {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

// One part of a parsed URL, or empty when it is missing.
std::string urlPart(CURLU* h, CURLUPart part, unsigned int flags) {
  char* value = nullptr;
  if (curl_url_get(h, part, &value, flags) != CURLUE_OK || value == nullptr) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

std::string accessToken() {
  std::string token = envValue("TARN_UPDATE_TOKEN");
  if (token.empty()) token = envValue("GITEA_TOKEN");
  return token;
}

Credentials credentialsFor(std::string_view apiURL) {
  return Credentials{accessToken(), originOf(apiURL)};
}

std::string originOf(std::string_view url) {
  std::unique_ptr<CURLU, URLHandleFree> h(curl_url());
  if (!h) return {};
  const std::string text(url);
  if (curl_url_set(h.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return {};
  const std::string scheme = base::toLowerAscii(urlPart(h.get(), CURLUPART_SCHEME, 0));
  const std::string host = base::toLowerAscii(urlPart(h.get(), CURLUPART_HOST, 0));
  const std::string port = urlPart(h.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (scheme.empty() || host.empty()) return {};
  return scheme + "://" + host + ":" + port;
}

void addAuth(Request& req, const Credentials& creds) {
  if (creds.token.empty() || creds.origin.empty()) return;
  if (originOf(req.url) != creds.origin) return;
  req.headers.push_back("Authorization: token " + creds.token);
}

}  // namespace tarn::update
