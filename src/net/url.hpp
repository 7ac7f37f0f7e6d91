#pragma once
// URLs taken apart the way libcurl reads them, so that what is checked is
// what is later requested.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarn::net {

// The parts of an absolute URL as written (not percent-decoded); the
// optional ones are absent when the URL has none.
struct URLParts {
  std::string scheme;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::string host;
  std::optional<std::string> port;
  std::string portOrDefault;  // the port, or the scheme's default one
  std::string path;
};

// Parses `url`; with `anyScheme` schemes curl cannot speak parse too, so
// that the caller can refuse them by name. Fails with curl's message.
base::Result<URLParts> parseURL(std::string_view url, bool anyScheme = false);

// `url` as it may be shown: a password in its user information becomes
// "xxxxx" ("https://ops:xxxxx@host/path"); the user name and the rest stay.
// Works on the text alone, so that a URL no parser accepts (a redirect's
// target, a mistyped setting) is masked too.
std::string maskUserInfo(std::string_view url);

// Whether `host`, as parseURL() gives it, names this machine without a
// resolver's say: "localhost" (in any case) or a loopback address literal
// (127.0.0.0/8, "[::1]", "[::ffff:127.x.y.z]"). libcurl writes other forms of
// these addresses ("127.1", "[0:0::1]") in the forms above.
bool isLoopbackHost(std::string_view host);

}  // namespace tarn::net
