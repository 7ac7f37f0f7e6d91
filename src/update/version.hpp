#pragma once
// Release numbers in order: which of two versions is the newer one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::update {

// A release number MAJOR.MINOR.PATCH with an optional pre-release after "-"
// ("1.2.0-rc1"); build metadata after "+" is read and left out of the order.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> preRelease;  // the dot-separated identifiers
};

// Reads `text` after normalizeVersion (trimmed, lower case, one leading "v"
// dropped); nothing when it is not of the form above.
std::optional<Version> parseVersion(std::string_view text);

// Less than, equal to or greater than zero as `a` comes before, with or after
// `b`: by the three numbers, then a pre-release before its release, then the
// pre-release identifiers one by one (numbers by value and before words,
// fewer identifiers first).
int compareVersions(const Version& a, const Version& b);

// True when both texts are release numbers and `tag` is the older one. A tag
// or running version of another form ("dev", "nightly") is never older.
bool olderRelease(std::string_view current, std::string_view tag);

}  // namespace tarn::update
