/*
 * Reads the access token from the environment, ties it to the origin of the API URL, and adds it
 * as a header to requests for that same origin. Both sides of the comparison go through originOf,
 * so letter case in the host and a left-out default port make no difference.
 */
#include "update/auth.hpp"

#include <cstdlib>

#include "base/native.hpp"
#include "base/text.hpp"
#include "net/url.hpp"

namespace tarn::update {

namespace {

std::string envValue(const char* name) {
  return base::getEnv(name).value_or(std::string());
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
  auto parts = net::parseURL(url);
  if (!parts) return {};
  const std::string scheme = base::toLowerAscii(parts->scheme);
  const std::string host = base::toLowerAscii(parts->host);
  if (scheme.empty() || host.empty()) return {};
  return scheme + "://" + host + ":" + parts->portOrDefault;
}

void addAuth(Request& req, const Credentials& creds) {
  if (creds.token.empty() || creds.origin.empty()) return;
  // creds.origin is not empty here, so a URL that does not parse, with its empty origin, cannot
  // match.
  if (originOf(req.url) != creds.origin) return;
  req.headers.push_back("Authorization: token " + creds.token);
}

}  // namespace tarn::update
