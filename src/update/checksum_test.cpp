#include "update/checksum.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::update {
namespace {

constexpr const char* kArchive = "tarn_0.2.0_linux_amd64.tar.gz";

TEST(ParseChecksum, FindsTheArchiveLine) {
  struct Case {
    const char* name;
    std::string list;
    const char* want;  // nullptr: not found
  };
  const std::vector<Case> cases = {
      {"two spaces", "abc123  tarn_0.2.0_linux_amd64.tar.gz\n", "abc123"},
      {"binary marker", "abc123 *tarn_0.2.0_linux_amd64.tar.gz\n", "abc123"},
      {"folder with slash", "abc123  dist/out/tarn_0.2.0_linux_amd64.tar.gz\n", "abc123"},
      {"backslash folders", "abc123  dist\\out\\tarn_0.2.0_linux_amd64.tar.gz\n", "abc123"},
      {"drive prefix", "abc123  C:tarn_0.2.0_linux_amd64.tar.gz\n", "abc123"},
      {"case of name counts", "abc123  TARN_0.2.0_linux_amd64.tar.gz\n", nullptr},
      {"upper-case digest lowered", "ABCDEF  tarn_0.2.0_linux_amd64.tar.gz\n", "abcdef"},
      {"three fields: first and last", "abc123 junk tarn_0.2.0_linux_amd64.tar.gz\n", "abc123"},
      {"no-break space separates", "abc123\u00a0tarn_0.2.0_linux_amd64.tar.gz\n", "abc123"},
      {"ideographic space separates", "abc123\u3000tarn_0.2.0_linux_amd64.tar.gz\n", "abc123"},
      {"tabs and crlf", "abc123\t\ttarn_0.2.0_linux_amd64.tar.gz\r\n", "abc123"},
      {"last line without newline", "x  other\nabc123  tarn_0.2.0_linux_amd64.tar.gz", "abc123"},
      {"single fields and empty lines skipped",
       "\n\ntarn_0.2.0_linux_amd64.tar.gz\n   \nabc123  tarn_0.2.0_linux_amd64.tar.gz\n", "abc123"},
      {"first match wins",
       "first  tarn_0.2.0_linux_amd64.tar.gz\nsecond  tarn_0.2.0_linux_amd64.tar.gz\n", "first"},
      {"other archives only", "abc  tarn_0.2.0_linux_arm64.tar.gz\ndef  checksums.txt\n", nullptr},
      {"only one star dropped", "abc  **tarn_0.2.0_linux_amd64.tar.gz\n", nullptr},
      {"name must be the whole base name", "abc  xtarn_0.2.0_linux_amd64.tar.gz\n", nullptr},
      {"trailing slash on name", "abc  dir/tarn_0.2.0_linux_amd64.tar.gz/\n", "abc"},
      {"empty list", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = parseChecksum(c.list, kArchive);
    if (c.want == nullptr) {
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.want);
    }
  }
}

TEST(ParseChecksum, StopsAtAnOverlongLine) {
  const std::string wanted = "abc  tarn_0.2.0_linux_amd64.tar.gz\n";
  // The longest line that is still read: it is skipped (one field) and the
  // next line is examined.
  const std::string fits(kMaxChecksumLine, 'x');
  EXPECT_EQ(parseChecksum(fits + "\n" + wanted, kArchive).value_or("none"), "abc");
  // One byte more ends the reading: the matching line after it is not seen.
  const std::string tooLong(kMaxChecksumLine + 1, 'x');
  EXPECT_FALSE(parseChecksum(tooLong + "\n" + wanted, kArchive).has_value());
  // Lines before the long one still count.
  EXPECT_EQ(parseChecksum(wanted + tooLong + "\n", kArchive).value_or("none"), "abc");
}

using base::testing::TestDir;

// SHA-256 of "abc" (FIPS 180-2 test vector).
constexpr const char* kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(VerifyChecksum, AcceptsTheDigestInAnyCase) {
  TestDir dir;
  const auto path = dir.file("tarn-update-1", "abc");
  EXPECT_TRUE(verifyChecksum(path, kAbcDigest).has_value());
  std::string upper = kAbcDigest;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(verifyChecksum(path, upper).has_value());
}

TEST(VerifyChecksum, MismatchNamesTheVerifiedFile) {
  TestDir dir;
  const auto path = dir.file("tarn-update-abc", "abc");
  auto got = verifyChecksum(path, "00ff");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message,
            std::string("checksum mismatch for tarn-update-abc: got ") + kAbcDigest + ", want 00ff");
}

TEST(VerifyChecksum, DigestsLargeFilesWhole) {
  TestDir dir;
  // Larger than one read buffer, so the digest spans several reads.
  const std::string content(200 * 1024 + 7, 'a');
  const auto path = dir.file("big", content);
  auto digest = sha256File(path);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digest->size(), 64U);
  // Same content, same digest; one byte changed, another.
  EXPECT_EQ(*digest, *sha256File(dir.file("big2", content)));
  EXPECT_NE(*digest, *sha256File(dir.file("big3", content + "b")));
}

TEST(VerifyChecksum, MissingFileFails) {
  auto got = verifyChecksum("/nonexistent/tarn-update-x", kAbcDigest);
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().message.find("/nonexistent/tarn-update-x"), std::string::npos);
}

}  // namespace
}  // namespace tarn::update
