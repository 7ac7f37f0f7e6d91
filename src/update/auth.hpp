#pragma once
// The access token for private release repositories, and the rule that keeps
// it on the release server: it goes only to the origin (scheme, host and port)
// of the repository API URL, never to another host that serves an asset or
// that a redirect points to.

#include <string>
#include <string_view>
#include <vector>

namespace tarn::update {

// One HTTP request as the updater sends it: the URL and extra header lines
// ("Name: value").
struct Request {
  std::string url;
  std::vector<std::string> headers;
};

// The token and the one origin that may receive it.
struct Credentials {
  std::string token;   // empty: requests carry no token
  std::string origin;  // originOf() the repository API URL
};

// TARN_UPDATE_TOKEN, or GITEA_TOKEN when that is unset or empty; the value
// exactly as found.
std::string accessToken();

// The token from the environment, bound to the origin of `apiURL`.
Credentials credentialsFor(std::string_view apiURL);

// "scheme://host:port" of an absolute URL, with scheme and host in lower case
// and the scheme's default port filled in; empty when `url` does not parse.
std::string originOf(std::string_view url);

// Adds "Authorization: token <token>" to `req` when there is a token and the
// request goes to the credentials' origin.
void addAuth(Request& req, const Credentials& creds);

}  // namespace tarn::update
