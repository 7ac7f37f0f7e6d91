#include "base/fingerprint.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarn::base {
namespace {

TEST(Fingerprint, SameBytesSameFingerprint) {
  const std::string a(1000, 'x');
  const std::string b(a);  // another buffer, other alignment of nothing
  EXPECT_EQ(fingerprint(a), fingerprint(b));
  EXPECT_EQ(fingerprint(std::string_view(a).substr(3, 40)),
            fingerprint(std::string_view(b).substr(3, 40)));
}

TEST(Fingerprint, TellsNearTextsApart) {
  const std::string word8(8, 'A');
  const std::pair<std::string, std::string> cases[] = {
      {"", std::string(1, '\0')},
      {"a", std::string("a\0", 2)},
      {std::string(31, ' '), std::string(32, ' ')},  // the tail against a whole stripe
      {std::string(32, ' '), std::string(33, ' ')},
      {word8 + "BBBBBBBB", "BBBBBBBB" + word8},      // words swapped between lanes
      {std::string(32, 'A') + std::string(32, 'B'),  // stripes swapped
       std::string(32, 'B') + std::string(32, 'A')},
      {R"({"uuid":"a","name":"alpha"})", R"({"uuid":"a","name":"alphb"})"},
      {R"({"weight":1,"name":"b"})", R"({"weight":2,"name":"b"})"},
  };
  for (const auto& [a, b] : cases) {
    SCOPED_TRACE(a + " / " + b);
    EXPECT_NE(fingerprint(a), fingerprint(b));
  }
}

// Every one-bit change of a reply-sized text, in every position of the
// stripes and of the tail, gives a fingerprint of its own.
TEST(Fingerprint, EverySingleBitFlipDiffers) {
  std::string text;
  for (int i = 0; text.size() < 77; ++i) text += "{\"n\":" + std::to_string(i) + "},";
  text.resize(77);
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  const auto add = [&](std::string_view t) {
    const Fingerprint f = fingerprint(t);
    return seen.emplace(f.high, f.low).second;
  };
  ASSERT_TRUE(add(text));
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = text;
      flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
      EXPECT_TRUE(add(flipped)) << "byte " << i << " bit " << bit;
    }
  }
}

}  // namespace
}  // namespace tarn::base
