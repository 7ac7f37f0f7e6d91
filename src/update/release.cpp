/*
 * Asks a Gitea server for a release record and turns the JSON answer into a release. fetchRelease
 * builds the URL with releaseURL, getJSON fetches the body, and decodeRelease parses it, with
 * readText and readAsset checking each member's type. The first error on that path ends it and
 * goes back to the caller, so a release is returned whole or not at all. Absent and null members
 * are not errors and leave empty fields.
 */
#include "update/release.hpp"

#include <fmt/format.h>
#include <simdjson.h>

#include <array>

#include "update/http_client.hpp"

namespace tarn::update {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The JSON kind names Go's decoder puts in its type errors.
std::string_view kindName(element_type t) {
  // Three number types of simdjson share one name, because JSON itself knows only "number".
  switch (t) {
    case element_type::ARRAY: return "array";
    case element_type::OBJECT: return "object";
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return "number";
    case element_type::STRING: return "string";
    case element_type::BOOL: return "bool";
    case element_type::NULL_VALUE: return "null";
  }
  return "value";
}

// For {"tag_name": 5} this gives "json: cannot unmarshal number into release.tag_name of type
// string".
base::Error typeError(element_type got, std::string_view field, std::string_view want) {
  return base::Error(
      fmt::format("json: cannot unmarshal {} into {} of type {}", kindName(got), field, want));
}

// Reads a text member; null and absence leave the target as it is.
base::Status readText(element obj, std::string_view key, std::string_view field,
                      std::string& out) {
  // The caller must have checked that obj is an object; otherwise the lookup itself fails with a
  // type error from simdjson instead of the wording of typeError.
  auto member = obj[key];
  if (member.error() == simdjson::NO_SUCH_FIELD) return {};
  if (member.error()) return base::fail(simdjson::error_message(member.error()));
  element v = member.value_unsafe();
  if (v.is_null()) return {};
  if (!v.is_string()) return base::fail(typeError(v.type(), field, "string"));
  // The text is copied because simdjson's view points into the parser's memory, which is gone once
  // decodeRelease returns.
  out = std::string(v.get_string().value_unsafe());
  return {};
}

// A null entry becomes an asset with empty fields instead of being dropped, so positions in Assets
// match the server's list.
base::Result<asset> readAsset(element v) {
  asset a;
  if (v.is_null()) return a;
  if (!v.is_object()) return base::fail(typeError(v.type(), "release.assets", "asset"));
  if (auto s = readText(v, "name", "asset.name", a.Name); !s) return base::fail(s.error());
  if (auto s = readText(v, "browser_download_url", "asset.browser_download_url",
                        a.BrowserDownloadURL);
      !s) {
    return base::fail(s.error());
  }
  return a;
}

// Characters a path segment may hold as they are.
bool keepInSegment(unsigned char c) {
  // Letters are compared by ASCII range, not with isalpha, so the locale cannot change which bytes
  // are escaped.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '_': case '.': case '~':
    case '$': case '&': case '+': case ':': case '=': case '@':
      return true;
    default:
      return false;
  }
}

}  // namespace

base::Result<release> decodeRelease(std::string_view json) {
  simdjson::dom::parser parser;
  // simdjson reads a little past the end of its input, so the text is copied into a buffer with
  // padding. The parser and this copy must live until the last element has been read.
  const simdjson::padded_string padded(json);
  element root;
  if (auto err = parser.parse(padded).get(root)) {
    return base::fail(fmt::format("invalid JSON: {}", simdjson::error_message(err)));
  }
  release r;
  if (root.is_null()) return r;
  if (!root.is_object()) return base::fail(typeError(root.type(), "release", "release"));
  if (auto s = readText(root, "tag_name", "release.tag_name", r.TagName); !s) {
    return base::fail(s.error());
  }
  if (auto s = readText(root, "name", "release.name", r.Name); !s) return base::fail(s.error());
  auto assets = root["assets"];
  if (assets.error() == simdjson::NO_SUCH_FIELD) return r;
  if (assets.error()) return base::fail(simdjson::error_message(assets.error()));
  element list = assets.value_unsafe();
  if (list.is_null()) return r;
  if (!list.is_array()) return base::fail(typeError(list.type(), "release.assets", "[]asset"));
  simdjson::dom::array items = list.get_array().value_unsafe();
  // One malformed asset fails the whole record; the assets already read are thrown away.
  for (element item : items) {
    auto a = readAsset(item);
    if (!a) return base::fail(std::move(a.error()));
    r.Assets.push_back(std::move(*a));
  }
  return r;
}

std::string escapePathSegment(std::string_view s) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    // Plain char may be signed, and a byte such as 0xC3 would then be negative and index outside
    // kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (keepInSegment(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // The high four bits come first: "/" is 0x2F, so kHex[2] and kHex[15] give "%2F".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string releaseURL(std::string_view apiURL, std::string_view tag) {
  while (apiURL.ends_with('/')) apiURL.remove_suffix(1);
  if (tag.empty()) return fmt::format("{}/releases/latest", apiURL);
  // Escaping keeps a tag with a slash in one path segment: "release/v1" is asked for as
  // "release%2Fv1", not as two segments.
  return fmt::format("{}/releases/tags/{}", apiURL, escapePathSegment(tag));
}

base::Result<release> getJSON(const base::Context& ctx, const HTTPClient& client,
                              const std::string& url) {
  static const std::array<std::string, 1> kHeaders = {"Accept: application/json"};
  auto body = getBody(ctx, client, url, kHeaders, kReleaseLimit);
  if (!body) return base::fail(std::move(body.error()));
  return decodeRelease(*body);
}

base::Result<release> fetchRelease(const base::Context& ctx, const HTTPClient& client,
                                   std::string_view apiURL, std::string_view tag) {
  return getJSON(ctx, client, releaseURL(apiURL, tag));
}

}  // namespace tarn::update
