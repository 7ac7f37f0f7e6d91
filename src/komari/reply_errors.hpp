#pragma once
// The client's failures as the user reads them: the message, and where it
// alone would leave the user guessing, one line of help beside it.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time.hpp"

namespace tarn::komari {

// What the help lines may name about the exchange that failed.
struct Attempt {
  std::string_view what;  // the method name, or "GET /api/public"
  std::string_view url;   // the URL requested; the hints mask its password
  bool schemeAssumed = false;  // the user's URL had no scheme: https was assumed
  bool hasAPIKey = false;
  base::Duration timeout = 0;
};

// "<what>: HTTP <status>", followed by ": <message>" when the body is a
// Komari error object ({"status":"error","message":...}), with control
// characters cleaned, or by ": redirected to <redirect>" (its password
// masked) for a redirect; hints for 401, 404, redirects and HTML pages.
// `body` may gain padding.
base::Error statusError(const Attempt& a, long status, std::string& body,
                        std::string_view redirect = {});

// A transport failure (already "<what>: ..."), with a hint for a time-out
// and for a URL whose scheme was assumed.
base::Error transportError(const Attempt& a, base::Error err);

// A 2xx reply that did not decode; a hint when the body is not JSON at all.
base::Error decodeError(const Attempt& a, std::string_view body, base::Error err);

}  // namespace tarn::komari
