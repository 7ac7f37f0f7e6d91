/*
 * Checks how a digest is found in a checksum list and how a file's digest is computed and
 * compared. The list tests pass text straight to parseChecksum, and the table compares expected
 * errors word for word. The file tests write their content into a TestDir and compare its digest
 * with a published one, with a deliberately different one, or with that of another file.
 */
#include "update/checksum.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::update {
namespace {

constexpr const char* kArchive = "tarn_0.2.0_linux_amd64.tar.gz";

// Two digests as sha256sum writes them.
const std::string kD1 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
const std::string kD2 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// Spells out the name in kArchive, so the two must change together.
const std::string kNotContained = "checksums.txt does not contain tarn_0.2.0_linux_amd64.tar.gz";

std::string upperCase(std::string s) {
  // toupper is undefined for negative values other than EOF, and char may be signed, so the cast
  // to unsigned char comes first.
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

TEST(ParseChecksum, FindsTheArchiveLine) {
  struct Case {
    const char* name;
    std::string list;
    std::string want;   // the digest, when found
    std::string error;  // else the error
  };
  const std::string a = kArchive;
  // A row with an empty `error` expects success. In the double-star row one "*" is dropped and the
  // other stays, so the name no longer equals the archive's. In the parentheses row the name runs
  // to the last ")", giving "a (1)/" plus the archive, whose base name fits. The BSD row without a
  // digest still names the archive, so it gives the malformed digest error with empty quotes, not
  // "does not contain".
  const std::vector<Case> cases = {
      {"two spaces", kD1 + "  " + a + "\n", kD1, ""},
      {"binary marker", kD1 + " *" + a + "\n", kD1, ""},
      {"folder with slash", kD1 + "  dist/out/" + a + "\n", kD1, ""},
      {"backslash folders", kD1 + "  dist\\out\\" + a + "\n", kD1, ""},
      {"drive prefix", kD1 + "  C:" + a + "\n", kD1, ""},
      {"case of name counts", kD1 + "  TARN_0.2.0_linux_amd64.tar.gz\n", "", kNotContained},
      {"upper-case digest lowered", upperCase(kD1) + "  " + a + "\n", kD1, ""},
      {"three fields: first and last", kD1 + " junk " + a + "\n", kD1, ""},
      {"no-break space separates", kD1 + "\u00a0" + a + "\n", kD1, ""},
      {"ideographic space separates", kD1 + "\u3000" + a + "\n", kD1, ""},
      {"tabs and crlf", kD1 + "\t\t" + a + "\r\n", kD1, ""},
      {"last line without newline", kD2 + "  other\n" + kD1 + "  " + a, kD1, ""},
      {"single fields and empty lines skipped", "\n\n" + a + "\n   \n" + kD1 + "  " + a + "\n", kD1,
       ""},
      {"first match wins", kD1 + "  " + a + "\n" + kD2 + "  " + a + "\n", kD1, ""},
      {"other archives only",
       kD1 + "  tarn_0.2.0_linux_arm64.tar.gz\n" + kD2 + "  checksums.txt\n", "", kNotContained},
      {"only one star dropped", kD1 + "  **" + a + "\n", "", kNotContained},
      {"name must be the whole base name", kD1 + "  x" + a + "\n", "", kNotContained},
      {"trailing slash on name", kD1 + "  dir/" + a + "/\n", kD1, ""},
      {"empty list", "", "", kNotContained},
      // The BSD form, as `sha256` and `openssl dgst -sha256` write it.
      {"BSD form", "SHA256 (" + a + ") = " + kD2 + "\n", kD2, ""},
      {"OpenSSL form", "SHA256(dist/" + a + ")= " + upperCase(kD2) + "\n", kD2, ""},
      {"BSD form, name with parentheses", "SHA256 (a (1)/" + a + ") = " + kD2 + "\n", kD2, ""},
      {"BSD form of another file", "SHA256 (other) = " + kD2 + "\n" + kD1 + "  " + a + "\n", kD1,
       ""},
      // A line that names the archive but gives no SHA-256 digest is wrong,
      // not merely absent.
      {"short digest", "abc123  " + a + "\n", "",
       "checksums.txt: digest for " + a + " is not 64 hexadecimal digits: \"abc123\""},
      {"digest one digit long", kD1 + "0  " + a + "\n", "",
       "checksums.txt: digest for " + a + " is not 64 hexadecimal digits: \"" + kD1 + "0\""},
      {"digest with a letter past f", "g" + kD1.substr(1) + "  " + a + "\n", "",
       "checksums.txt: digest for " + a + " is not 64 hexadecimal digits: \"g" + kD1.substr(1) +
           "\""},
      {"BSD form without a digest", "SHA256 (" + a + ") = \n", "",
       "checksums.txt: digest for " + a + " is not 64 hexadecimal digits: \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = parseChecksum(c.list, kArchive);
    if (c.error.empty()) {
      ASSERT_TRUE(got.has_value()) << got.error().message;
      EXPECT_EQ(*got, c.want);
    } else {
      // The streamed *got is evaluated only when the assertion fails, that is, when there is a
      // value to show.
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error().message, c.error);
    }
  }
}

TEST(ParseChecksum, StopsAtAnOverlongLine) {
  const std::string wanted = kD1 + "  tarn_0.2.0_linux_amd64.tar.gz\n";
  // The longest line that is still read: it is skipped (one field) and the
  // next line is examined.
  const std::string fits(kMaxChecksumLine, 'x');
  // 65535 bytes are not over the limit, and one field is too few for an entry, so the scan goes
  // on. value_or turns a failure into "none", which cannot equal the digest.
  EXPECT_EQ(parseChecksum(fits + "\n" + wanted, kArchive).value_or("none"), kD1);
  // One byte more ends the reading: the matching line after it is not seen.
  const std::string tooLong(kMaxChecksumLine + 1, 'x');
  EXPECT_FALSE(parseChecksum(tooLong + "\n" + wanted, kArchive).has_value());
  // Lines before the long one still count.
  EXPECT_EQ(parseChecksum(wanted + tooLong + "\n", kArchive).value_or("none"), kD1);
}

using base::testing::TestDir;

// SHA-256 of "abc" (FIPS 180-2 test vector).
constexpr const char* kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(VerifyChecksum, AcceptsTheDigestInAnyCase) {
  TestDir dir;
  const auto path = dir.file("tarn-update-1", "abc");
  EXPECT_TRUE(verifyChecksum(path, kArchive, kAbcDigest).has_value());
  // Passes because verifyChecksum lowers `expected` before comparing.
  EXPECT_TRUE(verifyChecksum(path, kArchive, upperCase(kAbcDigest)).has_value());
}

TEST(VerifyChecksum, MismatchNamesTheArchiveNotTheTemporaryFile) {
  TestDir dir;
  const auto path = dir.file("tarn-update-abc", "abc");
  // kD1 is well formed but is not the digest of "abc", so the comparison fails and the message
  // gives both digests.
  auto got = verifyChecksum(path, kArchive, kD1);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, std::string("checksum mismatch for ") + kArchive + ": got " +
                                     kAbcDigest + ", want " + kD1);
}

TEST(VerifyChecksum, DigestsLargeFilesWhole) {
  TestDir dir;
  // Larger than one read buffer, so the digest spans several reads.
  const std::string content(200 * 1024 + 7, 'a');
  // 204807 bytes against a buffer of 65536 make three full reads and a last one of 8199 bytes.
  const auto path = dir.file("big", content);
  auto digest = sha256File(path);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digest->size(), 64U);
  // Same content, same digest; one byte changed, another.
  EXPECT_EQ(*digest, *sha256File(dir.file("big2", content)));
  // The added byte falls in the last, short read, so this fails if that piece is left out of the
  // digest.
  EXPECT_NE(*digest, *sha256File(dir.file("big3", content + "b")));
}

TEST(VerifyChecksum, MissingFileFails) {
  auto got = verifyChecksum("/nonexistent/tarn-update-x", kArchive, kAbcDigest);
  ASSERT_FALSE(got.has_value());
  // Only the path is looked for, as the system's error text after it can differ between platforms.
  EXPECT_NE(got.error().message.find("/nonexistent/tarn-update-x"), std::string::npos);
}

}  // namespace
}  // namespace tarn::update
