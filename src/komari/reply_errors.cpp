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

// The longest redirect target quoted in a message; a server could send one
// as long as its header lines may be.
constexpr std::size_t kLongestShownTarget = 512;

// `url` with its password masked, cut to kLongestShownTarget bytes (on a
// character boundary, "..." marking the cut).
std::string shownTarget(std::string_view url) {
  std::string out = net::maskUserInfo(url);
  if (out.size() <= kLongestShownTarget) return out;
  std::size_t cut = kLongestShownTarget;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  out.resize(cut);
  return out + "...";
}

// The Komari endpoints: a redirect that keeps one of them names the base URL
// the user meant.
constexpr std::string_view kEndpoints[] = {"/api/rpc2", "/api/public"};

// Names where a redirect points, and since tarn never follows one (a
// header would travel to a URL nobody checked), what the URL may lack.
void redirectError(const Attempt& a, std::string_view target, base::Error& err) {
  if (!target.empty()) err.message += ": redirected to " + shownTarget(target);
  err.hint = "tarn does not follow redirects: the Komari URL may need https:// or a path";
  for (const std::string_view endpoint : kEndpoints) {
    if (a.url.ends_with(endpoint) && target.ends_with(endpoint)) {
      target.remove_suffix(endpoint.size());
      err.hint += "; try --url " + shownTarget(target);
      return;
    }
  }
  err.hint += ", or an access proxy in front of the site wants credentials (see --header)";
}

}  // namespace

base::Error statusError(const Attempt& a, long status, std::string& body,
                        std::string_view redirect) {
  base::Error err(fmt::format("{}: HTTP {}", a.what, status));
  if (status >= 300 && status <= 399) {
    redirectError(a, redirect, err);
    return err;
  }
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
