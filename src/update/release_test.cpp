/*
 * Checks the parts of release.hpp that need no network: decoding a record, escaping a tag and
 * building the request URL. The inputs are literals, and the tables of cases name the failing one
 * through SCOPED_TRACE.
 */
#include "update/release.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::update {
namespace {

TEST(DecodeRelease, ReadsTagNameAndAssets) {
  // Holds members the decoder does not read ("id", "draft", "size"), a null asset and an asset
  // without a URL; none of them may make decoding fail.
  auto got = decodeRelease(R"({
    "id": 7, "tag_name": "v0.2.0", "name": "Release 0.2.0", "draft": false,
    "assets": [
      {"id": 1, "name": "checksums.txt", "size": 100,
       "browser_download_url": "https://git.example.com/o/r/releases/download/v0.2.0/checksums.txt"},
      {"name": "tarn_0.2.0_linux_amd64.tar.gz", "browser_download_url": "https://x/2"},
      null,
      {"name": "no url"}
    ]})");
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(got->TagName, "v0.2.0");
  EXPECT_EQ(got->Name, "Release 0.2.0");
  // The size is asserted, not just expected, because the lines below index up to 3. Four means
  // that the null entry was kept.
  ASSERT_EQ(got->Assets.size(), 4U);
  EXPECT_EQ(got->Assets[0].Name, "checksums.txt");
  EXPECT_EQ(got->Assets[0].BrowserDownloadURL,
            "https://git.example.com/o/r/releases/download/v0.2.0/checksums.txt");
  EXPECT_EQ(got->Assets[1].BrowserDownloadURL, "https://x/2");
  EXPECT_EQ(got->Assets[2].Name, "");
  EXPECT_EQ(got->Assets[3].BrowserDownloadURL, "");
}

TEST(DecodeRelease, AbsentAndNullMembersStayEmpty) {
  // Three ways to say nothing: no members, members that are null, and a null document. Each must
  // succeed with an empty release.
  for (const char* json : {"{}", R"({"tag_name": null, "assets": null})", "null"}) {
    SCOPED_TRACE(json);
    auto got = decodeRelease(json);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(got->TagName, "");
    EXPECT_TRUE(got->Assets.empty());
  }
}

// The first three cases fail in the parser, the others in the type checks at successive depths:
// the root, a member of it, and a member of one asset.
TEST(DecodeRelease, RejectsWhatIsNotARelease) {
  struct Case {
    const char* name;
    const char* json;
    // Only the start is compared: after "invalid JSON: " comes simdjson's own wording, and the
    // type errors go on with " of type ...".
    const char* wantPrefix;
  };
  const std::vector<Case> cases = {
      {"HTML page", "<html>Not Found</html>", "invalid JSON: "},
      {"truncated", R"({"tag_name": "v1")", "invalid JSON: "},
      {"empty body", "", "invalid JSON: "},
      {"array", "[]", "json: cannot unmarshal array into release"},
      {"numeric tag", R"({"tag_name": 5})", "json: cannot unmarshal number into release.tag_name"},
      {"assets object", R"({"assets": {}})", "json: cannot unmarshal object into release.assets"},
      {"asset name bool", R"({"assets": [{"name": true}]})",
       "json: cannot unmarshal bool into asset.name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decodeRelease(c.json);
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().message.starts_with(c.wantPrefix)) << got.error().message;
  }
}

// Covers the URL delimiters, a literal "%", which must itself be escaped, the full set of
// punctuation that stays, and a two-byte UTF-8 character, which is escaped byte by byte.
TEST(EscapePathSegment, EncodesWhatCannotStandInASegment) {
  struct Case {
    const char* in;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"v0.1.0", "v0.1.0"},
      {"release/v1", "release%2Fv1"},
      {"a b", "a%20b"},
      {"x?y#z", "x%3Fy%23z"},
      {"a;b,c", "a%3Bb%2Cc"},
      {"100%", "100%25"},
      {"keep-_.~$&+:=@", "keep-_.~$&+:=@"},
      {"\xc3\xa9", "%C3%A9"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(escapePathSegment(c.in), c.want);
  }
}

TEST(ReleaseURL, LatestOrTag) {
  EXPECT_EQ(releaseURL("https://g.test/api/v1/repos/o/r", ""),
            "https://g.test/api/v1/repos/o/r/releases/latest");
  // Two trailing slashes, so removing just one would leave "r//releases".
  EXPECT_EQ(releaseURL("https://g.test/api/v1/repos/o/r//", ""),
            "https://g.test/api/v1/repos/o/r/releases/latest");
  EXPECT_EQ(releaseURL("https://g.test/api/v1/repos/o/r/", "team/v1 rc"),
            "https://g.test/api/v1/repos/o/r/releases/tags/team%2Fv1%20rc");
  // The tag is not trimmed.
  EXPECT_EQ(releaseURL("https://g.test/r", " v1"), "https://g.test/r/releases/tags/%20v1");
}

}  // namespace
}  // namespace tarn::update
