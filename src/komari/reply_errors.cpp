#include "komari/reply_errors.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "komari/decode.hpp"
#include "net/url.hpp"

namespace tarn::komari {

namespace {

std::string_view firstNonBlank(std::string_view body) {
  const auto at = body.find_first_not_of(" \t\r\n");
  return at == std::string_view::npos ? std::string_view() : body.substr(at, 1);
}

bool looksLikeHTML(std::string_view body) { return firstNonBlank(body) == "<"; }

bool looksLikeJSON(std::string_view body) {
  const auto c = firstNonBlank(body);
  return c == "{" || c == "[";
}

// "10s", "1.5s", "300ms": the time-out as the flags take it.
std::string durationText(base::Duration d) {
  if (d % base::kSecond == 0) return fmt::format("{}s", d / base::kSecond);
  if (d >= base::kSecond) return fmt::format("{}s", static_cast<double>(d) / base::kSecond);
  return fmt::format("{}ms", d / base::kMillisecond);
}

}  // namespace

base::Error statusError(const Attempt& a, long status, std::string& body) {
  base::Error err(fmt::format("{}: HTTP {}", a.what, status));
  if (looksLikeJSON(body)) {
    PublicEnvelope envelope;
    if (decodePublicEnvelope(body, envelope) && envelope.status == "error") {
      const std::string message(base::trimSpace(base::cleanControl(envelope.message)));
      if (!message.empty()) err.message += ": " + message;
    }
  }
  if (status == 401) {
    err.hint = a.hasAPIKey
                   ? "the server refused the API key: check it, or make a new one in the Komari panel"
                   : "this site needs an API key: pass --api-key KEY, set TARN_API_KEY, or run "
                     "`tarn config set api-key KEY`";
  } else if (status == 404) {
    err.hint = fmt::format("nothing answered at {}: check the Komari URL and its path",
                           net::maskUserInfo(a.url));
  } else if (looksLikeHTML(body)) {
    err.hint = fmt::format(
        "{} answered with an HTML page: it is not a Komari server, the URL's path is wrong, or "
        "an access proxy in front of it wants credentials (see --header)",
        net::maskUserInfo(a.url));
  }
  return err;
}

base::Error transportError(const Attempt& a, base::Error err) {
  if (err.kind == base::ErrorKind::deadline_exceeded) {
    err.hint = fmt::format("no reply from {} within the time-out of {}: raise --timeout if the "
                           "server is slow",
                           net::maskUserInfo(a.url), durationText(a.timeout));
  } else if (a.schemeAssumed && err.kind == base::ErrorKind::other) {
    err.hint =
        "the URL has no scheme, so https:// was assumed; \"wrong version number\" means the "
        "server speaks plain http: give the URL as http://...";
  }
  return err;
}

base::Error decodeError(const Attempt& a, std::string_view body, base::Error err) {
  if (!looksLikeJSON(body)) {
    err.hint = fmt::format(
        "{} did not answer with JSON: it is not a Komari server, or the URL's path is wrong",
        net::maskUserInfo(a.url));
  }
  return err;
}

}  // namespace tarn::komari
