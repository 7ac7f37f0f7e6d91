/*
 * Tables of texts and expected results for reading, ordering and comparing release numbers. The
 * ordering tests go through parseVersion as well, so a fault in reading can also show up there;
 * the ParseVersion test tells the two apart.
 */
#include "update/version.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::update {
namespace {

TEST(ParseVersion, ReadsTheThreeNumbersAndAPreRelease) {
  // The numbers and `pre` count only when `ok` is true; refused rows fill them with zeros.
  struct Case {
    const char* text;
    bool ok;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre;
  };
  // The two 20-digit rows sit on either side of the 64-bit limit: the first is the largest value,
  // the second one more. "vv1.2.3" loses a single "v" and is refused because "v1" is not a number.
  const std::vector<Case> cases = {
      {"0.1.1", true, 0, 1, 1, {}},
      {" V2.10.3 ", true, 2, 10, 3, {}},
      {"v1.0.0-RC.1", true, 1, 0, 0, {"rc", "1"}},
      {"1.2.3-beta-2+build.7", true, 1, 2, 3, {"beta-2"}},
      {"1.2.3+20240101", true, 1, 2, 3, {}},
      {"18446744073709551615.0.0", true, 18446744073709551615ULL, 0, 0, {}},
      // Not release numbers: compared as texts only, as before.
      {"dev", false, 0, 0, 0, {}},
      {"", false, 0, 0, 0, {}},
      {"1.2", false, 0, 0, 0, {}},
      {"1.2.3.4", false, 0, 0, 0, {}},
      {"1..3", false, 0, 0, 0, {}},
      {"1.2.x", false, 0, 0, 0, {}},
      {"1.2.3-", false, 0, 0, 0, {}},
      {"1.2.3-rc..1", false, 0, 0, 0, {}},
      {"1.2.3-rc_1", false, 0, 0, 0, {}},
      {"1.2.3+", false, 0, 0, 0, {}},
      {"team/v1.2.3", false, 0, 0, 0, {}},
      {"18446744073709551616.0.0", false, 0, 0, 0, {}},
      {"vv1.2.3", false, 0, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = parseVersion(c.text);
    ASSERT_EQ(v.has_value(), c.ok);
    // A refused text has no fields to compare.
    if (!v) continue;
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->preRelease, c.pre);
  }
}

TEST(CompareVersions, OrdersAsReleaseNumbers) {
  // Each row: a, b and whether a comes before (-1), with (0) or after (1) b.
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // The last row has numbers whose digit counts decide, with no conversion to 64 bits, and "rc.01"
  // equals "rc.1" because leading zeros are dropped.
  const std::vector<Case> cases = {
      {"0.0.1", "0.1.1", -1},
      {"0.1.10", "0.1.9", 1},
      {"1.0.0", "0.99.99", 1},
      {"v1.2.3", "1.2.3", 0},
      {"1.2.3+a", "1.2.3+b", 0},
      {"1.0.0-rc1", "1.0.0", -1},
      {"1.0.0", "1.0.0-rc1", 1},
      {"1.0.1-rc1", "1.0.0", 1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0-rc.01", "1.0.0-rc.1", 0},
      {"1.0.0-rc.99999999999999999999", "1.0.0-rc.100000000000000000000", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const auto a = parseVersion(c.a);
    const auto b = parseVersion(c.b);
    // Both are dereferenced below, so a row that does not parse ends the test.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(compareVersions(*a, *b), c.want);
    // Swapping the sides must flip the sign, so each row also covers the opposite order.
    EXPECT_EQ(compareVersions(*b, *a), -c.want);
  }
}

TEST(OlderRelease, OnlyWhenBothAreReleaseNumbers) {
  struct Case {
    const char* current;
    const char* tag;
    bool want;
  };
  // "v0.1.1-rc1" is older than "0.1.1" because a pre-release precedes its release, while
  // "v0.1.2-rc1" is newer: its patch number decides before the pre-release is looked at.
  const std::vector<Case> cases = {
      {"0.1.1", "v0.0.1", true},
      {"0.1.1", "v0.1.1-rc1", true},
      {"0.1.1", "v0.1.1", false},
      {"0.1.1", "v0.1.2-rc1", false},
      {"0.1.1", "v0.2.0", false},
      {"0.1.1", "nightly", false},
      {"dev", "v0.0.1", false},
      {"", "v0.0.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " running, " + c.tag + " offered");
    EXPECT_EQ(olderRelease(c.current, c.tag), c.want);
  }
}

}  // namespace
}  // namespace tarn::update
