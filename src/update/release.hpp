#pragma once
// What the updater reads of a Gitea release record, and how it asks for one.

#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "base/result.hpp"

namespace tarn::update {

class HTTPClient;

// One attachment of a release.
struct asset {
  std::string Name;                // "name": the attachment's file name
  std::string BrowserDownloadURL;  // "browser_download_url": absolute download URL
};

// The part of a Gitea release record the updater uses; other members are
// ignored and absent ones stay empty.
struct release {
  std::string TagName;        // "tag_name"
  std::string Name;           // "name", the title (read, not used)
  std::vector<asset> Assets;  // "assets", in the server's order
};

// Decodes one JSON release record. Fails with the JSON reader's message for
// malformed JSON, and with a "json: cannot unmarshal ..." message when a
// member has the wrong type.
base::Result<release> decodeRelease(std::string_view json);

// `s` escaped as one URL path segment: everything but letters, digits,
// "-._~" and "$&+:=@" is percent-encoded, so "/" becomes "%2F".
std::string escapePathSegment(std::string_view s);

// The request URL for the latest release (empty tag) or for one tag, under
// the repository API URL `apiURL` (trailing "/" removed).
std::string releaseURL(std::string_view apiURL, std::string_view tag);

// GETs `url` as JSON and decodes it as a release record. Fails with
// "GET %s: HTTP %d: %s" for a status outside 200 to 299.
base::Result<release> getJSON(const base::Context& ctx, const HTTPClient& client,
                              const std::string& url);

// Looks up the latest release, or the release of `tag` when it is not empty.
base::Result<release> fetchRelease(const base::Context& ctx, const HTTPClient& client,
                                   std::string_view apiURL, std::string_view tag);

}  // namespace tarn::update
