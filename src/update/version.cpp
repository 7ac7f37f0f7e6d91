/*
 * Turns release texts into three numbers plus pre-release identifiers and puts two of them in
 * order. parseVersion cuts the normalized text from its end towards its start, build metadata
 * first, then the pre-release, then the dotted core, and gives nothing as soon as a piece is
 * malformed. compareVersions works on the parsed form alone, and olderRelease joins the two,
 * answering false when either text does not parse.
 */
#include "update/version.hpp"

#include <algorithm>
#include <charconv>
#include <compare>

#include "update/asset_choice.hpp"

namespace tarn::update {

namespace {

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Pre-release and build identifiers: letters (already lower case), digits
// and "-", never empty.
bool isIdentifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// Leading zeros are accepted, so "01" reads as 1. 18446744073709551615 is the largest value that
// fits; one more gives nothing.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!allDigits(s)) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;  // too large
  return v;
}

// Splits at every `sep`; empty pieces are kept so that "1..2" is refused.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto at = s.find(sep);
    // Without a separator `at` is npos and the whole remainder is taken, so an empty text still
    // yields one empty piece.
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

int compareIdentifiers(std::string_view a, std::string_view b) {
  const bool aNumber = allDigits(a);
  const bool bNumber = allDigits(b);
  if (aNumber && bNumber) {
    // By value: leading zeros and lengths beyond 64 bits do not matter.
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    // With the zeros gone the longer number is the larger: "9" comes before "11".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  } else if (aNumber != bNumber) {
    return aNumber ? -1 : 1;
  }
  // Two words get here, or two numbers of equal length, for which character order is also numeric
  // order.
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<Version> parseVersion(std::string_view text) {
  const std::string normal = normalizeVersion(text);
  std::string_view rest = normal;
  // Metadata goes first because it may hold a "-" itself: "1.2.3+a-b" has no pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    for (std::string_view id : split(rest.substr(plus + 1), '.')) {
      if (!isIdentifier(id)) return std::nullopt;
    }
    rest = rest.substr(0, plus);
  }
  std::string_view pre;
  // Tells "1.2.3-" from "1.2.3": `pre` is empty for both, but the first must be refused.
  bool hasPre = false;
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    pre = rest.substr(dash + 1);
    hasPre = true;
    rest = rest.substr(0, dash);
  }
  const auto core = split(rest, '.');
  if (core.size() != 3) return std::nullopt;
  Version v;
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  if (hasPre) {
    for (std::string_view id : split(pre, '.')) {
      if (!isIdentifier(id)) return std::nullopt;
      // Copied, because `id` points into `normal`, which ends with this call.
      v.preRelease.emplace_back(id);
    }
  }
  return v;
}

int compareVersions(const Version& a, const Version& b) {
  if (const auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) {
    return c < 0 ? -1 : 1;
  }
  // A release comes after each of its pre-releases.
  if (a.preRelease.empty() || b.preRelease.empty()) {
    if (a.preRelease.empty() == b.preRelease.empty()) return 0;
    return a.preRelease.empty() ? 1 : -1;
  }
  const std::size_t n = std::min(a.preRelease.size(), b.preRelease.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (const int c = compareIdentifiers(a.preRelease[i], b.preRelease[i]); c != 0) return c;
  }
  // All shared identifiers are equal, so "alpha" comes before "alpha.1".
  if (a.preRelease.size() == b.preRelease.size()) return 0;
  return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
}

bool olderRelease(std::string_view current, std::string_view tag) {
  const auto have = parseVersion(current);
  const auto offered = parseVersion(tag);
  return have && offered && compareVersions(*offered, *have) < 0;
}

}  // namespace tarn::update
