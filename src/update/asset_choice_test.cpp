/*
 * Checks the asset lookups and the version comparison, with tables of cases and a few direct
 * calls. A null expected value in a table means the lookup must fail, and then the exact error
 * text is compared too. The assets are built in memory, so nothing is downloaded.
 */
#include "update/asset_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::update {
namespace {

// The default URL is there because both lookups skip an asset whose URL is empty; a row gives its
// own only when the URL matters.
asset A(std::string name, std::string url = "https://example.test/dl") {
  return asset{std::move(name), std::move(url)};
}

TEST(SelectArchiveAsset, ChoosesByPlatform) {
  struct Case {
    const char* name;
    std::vector<asset> assets;
    const char* os;
    const char* arch;
    const char* want;  // nullptr: no asset fits
  };
  // The two arm rows guard both directions: the "_" before and the ".tar.gz" after the processor
  // name pin both its ends, so neither arm nor arm64 fits the other. In the 386 row the 0.2.0
  // asset fits by name but has an empty URL, so the scan goes on to 0.2.1.
  const std::vector<Case> cases = {
      {"linux tar.gz", {A("checksums.txt"), A("tarn_0.2.0_linux_amd64.tar.gz")}, "linux", "amd64",
       "tarn_0.2.0_linux_amd64.tar.gz"},
      {"windows wants zip",
       {A("tarn_0.2.0_windows_arm64.tar.gz"), A("tarn_0.2.0_windows_arm64.zip")}, "windows", "arm64",
       "tarn_0.2.0_windows_arm64.zip"},
      {"linux does not take zip", {A("tarn_0.2.0_linux_amd64.zip")}, "linux", "amd64", nullptr},
      {"first of several in release order",
       {A("tarn_0.2.0_linux_arm64.tar.gz", "https://a"), A("tarn_0.3.0_linux_arm64.tar.gz", "https://b")},
       "linux", "arm64", "tarn_0.2.0_linux_arm64.tar.gz"},
      {"empty download URL skipped",
       {A("tarn_0.2.0_linux_386.tar.gz", ""), A("tarn_0.2.1_linux_386.tar.gz")}, "linux", "386",
       "tarn_0.2.1_linux_386.tar.gz"},
      {"capital T does not fit", {A("Tarn_0.2.0_linux_amd64.tar.gz")}, "linux", "amd64", nullptr},
      {"other processor", {A("tarn_0.2.0_linux_arm.tar.gz")}, "linux", "arm64", nullptr},
      {"arm does not take arm64", {A("tarn_0.2.0_linux_arm64.tar.gz")}, "linux", "arm", nullptr},
      {"suffix case counts", {A("tarn_0.2.0_linux_amd64.TAR.GZ")}, "linux", "amd64", nullptr},
      {"no assets", {}, "darwin", "arm64", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = selectArchiveAsset(c.assets, c.os, c.arch);
    if (c.want == nullptr) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message,
                std::string("release does not contain an asset for ") + c.os + "/" + c.arch);
    } else {
      // The assertion leaves the test here when there is no value, since the next line
      // dereferences the result.
      ASSERT_TRUE(got.has_value()) << got.error().message;
      EXPECT_EQ(got->Name, c.want);
    }
  }
}

TEST(SelectArchiveAsset, ReturnsTheDownloadURL) {
  const std::vector<asset> assets = {A("tarn_1_linux_amd64.tar.gz", "https://x.test/1")};
  auto got = selectArchiveAsset(assets, "linux", "amd64");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->BrowserDownloadURL, "https://x.test/1");
}

TEST(FindAsset, MatchesExactNameWithURL) {
  struct Case {
    const char* name;
    std::vector<asset> assets;
    const char* wantURL;  // nullptr: not found
  };
  // An empty URL does not end the search: the first checksums.txt is passed over and the second
  // supplies the URL.
  const std::vector<Case> cases = {
      {"present", {A("tarn_1_linux_amd64.tar.gz"), A("checksums.txt", "https://c")}, "https://c"},
      {"case counts", {A("Checksums.txt")}, nullptr},
      {"prefix is not enough", {A("checksums.txt.sig")}, nullptr},
      {"empty URL skipped", {A("checksums.txt", ""), A("checksums.txt", "https://second")},
       "https://second"},
      {"missing", {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = findAsset(c.assets, "checksums.txt");
    if (c.wantURL == nullptr) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, "release does not contain checksums.txt");
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->BrowserDownloadURL, c.wantURL);
    }
  }
}

TEST(SameVersion, ComparesNormalisedTexts) {
  struct Case {
    const char* current;
    const char* tag;
    bool want;
  };
  // For "DEV" and "vdev" both sides normalise to "dev", yet the answer is false, because the
  // running version is tested against "dev" before the two are compared.
  const std::vector<Case> cases = {
      {"0.1.1", "v0.1.1", true},
      {"0.1.1", "V0.1.1", true},
      {"0.1.1", "  v0.1.1\t", true},
      {"v0.1.1", "0.1.1", true},
      {"0.1.1", "v0.1.2", false},
      {"0.1.2", "v0.1.1", false},  // no ordering: an older tag is an update too
      {"dev", "dev", false},
      {"DEV", "vdev", false},
      {"none", "none", false},
      {"", "", false},
      {" v ", "v", false},  // normalises to empty
      {"0.1.1", "vv0.1.1", false},  // only one "v" goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " vs " + c.tag);
    EXPECT_EQ(sameVersion(c.current, c.tag), c.want);
  }
}

TEST(NormalizeVersion, LowersTrimsAndDropsOneV) {
  // The text becomes " v1.2.3-rc1 ", then "v1.2.3-rc1" by trimming, then "1.2.3-rc1"; without the
  // trim first, the blank would hide the "v".
  EXPECT_EQ(normalizeVersion(" V1.2.3-RC1 "), "1.2.3-rc1");
  EXPECT_EQ(normalizeVersion("vv1"), "v1");
  EXPECT_EQ(normalizeVersion("1.0"), "1.0");
  EXPECT_EQ(normalizeVersion(""), "");
}

}  // namespace
}  // namespace tarn::update
