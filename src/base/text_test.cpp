/*
 * Pins down the text helpers with tables of inputs and expected results, most rows named after the
 * rule they hold. The tests loop over their tables with EXPECT checks, so one failing row is
 * reported by its label and the rest still run. Besides ordinary text the rows favour the edges:
 * empty input, malformed UTF-8, and code points at or beside the limit of a range.
 */
#include "base/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarn::base {
namespace {

using namespace std::string_literals;

// Inputs are std::string, not C strings, so that a row can hold a NUL; such rows need the s suffix
// to keep their length.
struct QuoteCase {
  const char* name;
  std::string in;
  std::string want;
};

// The malformed rows expect one escape per byte, because decoding restarts one byte after each
// failure. ED A0 80 fails at ED, whose next byte may not pass 9F, and then A0 and 80 fail as lone
// continuations.
TEST(Quote, MatchesPercentQ) {
  // Expected values are mostly raw strings, so the backslashes in them are literal output
  // characters.
  const QuoteCase cases[] = {
      {"empty", "", R"("")"},
      {"plain", "sheet", R"("sheet")"},
      {"blanks kept", " 5s ", R"(" 5s ")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"named escapes", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"other C0 as \\x", "\x01\x1b"s, R"("\x01\x1b")"},
      {"NUL", "a\0b"s, R"("a\x00b")"},
      {"DEL", "\x7f", R"("\x7f")"},
      {"C1 control as \\u", "\xc2\x85", R"("\u0085")"},
      {"no-break space as \\u", "\xc2\xa0", R"("\u00a0")"},
      {"zero-width space as \\u", "\xe2\x80\x8b", R"("\u200b")"},
      {"byte-order mark", "\xef\xbb\xbf", R"("\ufeff")"},
      {"private use above BMP as \\U", "\xf3\xb0\x80\x80", R"("\U000f0000")"},
      {"printable Unicode kept", "Grüße 東京 🙂", "\"Grüße 東京 🙂\""},
      {"replacement character kept", "\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
      {"invalid lead byte", "a\xffz", R"("a\xffz")"},
      {"lone continuation bytes", "\x80\xbf", R"("\x80\xbf")"},
      {"truncated sequence", "\xe6\x9d", R"("\xe6\x9d")"},
      {"overlong slash", "\xc0\xaf", R"("\xc0\xaf")"},
      {"surrogate", "\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
      {"upper-case hex never used", "\x1f\xfe", R"("\x1f\xfe")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote(c.in), c.want) << c.name;
  }
}

// One input and width with both paddings, so that each row checks the two functions against the
// same count.
struct PadCase {
  const char* name;
  std::string in;
  std::size_t width;
  std::string right;
  std::string left;
};

// Width means code points, not bytes or terminal columns: the two CJK characters are six bytes and
// four columns, yet at width 4 they get two blanks.
TEST(Pad, CountsCodePoints) {
  const PadCase cases[] = {
      {"ascii", "ab", 4, "ab  ", "  ab"},
      {"exact width", "abcd", 4, "abcd", "abcd"},
      {"longer kept whole", "abcdef", 4, "abcdef", "abcdef"},
      {"two-byte letters", "ü", 3, "ü  ", "  ü"},
      {"wide CJK counts one each", "東京", 4, "東京  ", "  東京"},
      {"invalid byte counts one", "\xff", 2, "\xff ", " \xff"},
      {"zero width", "x", 0, "x", "x"},
      {"empty", "", 2, "  ", "  "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(padRightCodePoints(c.in, c.width), c.right) << c.name;
    EXPECT_EQ(padLeftCodePoints(c.in, c.width), c.left) << c.name;
  }
  // Sequences of one, two, three and four bytes: ten bytes, four code points.
  EXPECT_EQ(codePointCount("a\xc3\xbc\xe6\x9d\xb1\xf0\x9f\x99\x82"), 4U);
  // A three-byte sequence cut after two bytes counts each byte on its own.
  EXPECT_EQ(codePointCount("\xe6\x9d"), 2U);
}

// The last two rows guard the stopping rule: a bad byte is not white space, so blanks on its inner
// side stay. In the truncated row, the final 80 halts the backward pass before it reaches the
// blank after x.
TEST(TrimSpace, UnicodeWhiteSpace) {
  const struct {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"none", "abc", "abc"},
      {"ascii around", " \t\n\v\f\rabc \r\n", "abc"},
      {"inner kept", "  a b  ", "a b"},
      {"all blank", " \t ", ""},
      {"no-break space and NEL", "\xc2\xa0\xc2\x85x\xc2\xa0", "x"},
      {"ideographic space", "\xe3\x80\x80x\xe3\x80\x80", "x"},
      {"en quad and hair space", "\xe2\x80\x80x\xe2\x80\x8a", "x"},
      {"zero-width space is not white space", "\xe2\x80\x8bx", "\xe2\x80\x8bx"},
      {"invalid byte stops trimming", " \xff ", "\xff"},
      {"truncated tail not trimmed", "x \xe3\x80", "x \xe3\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimSpace(c.in), c.want) << c.name;
  }
}

// The last letter is outside ASCII and must come through in upper case.
TEST(ToLowerAscii, OnlyAsciiLetters) { EXPECT_EQ(toLowerAscii("URL Api_Key-Ü"), "url api_key-Ü"); }

TEST(Join, LastSeparatorOfItsOwn) {
  using W = std::vector<std::string_view>;
  // No words give an empty string, one word gets no separator, and two words get the last
  // separator alone.
  const struct {
    W words;
    const char* want;
  } cases[] = {
      {{}, ""},
      {{"sheet"}, "sheet"},
      {{"sheet", "line"}, "sheet or line"},
      {{"a", "b", "c"}, "a, b or c"},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.words, ", ", " or "), c.want) << c.want;
  // The vector is a temporary that lives to the end of the statement, long enough for the span
  // join() reads.
  EXPECT_EQ(join(W{"a", "b", "c"}, "|"), "a|b|c");
}

// Some mappings change the byte length: the Kelvin sign shrinks from three bytes to the single
// letter k, and U+0130 from two bytes to i. The literal with the bad byte is split because B is a
// hexadecimal digit and would otherwise join the escape.
TEST(ToLower, SimpleUnicodeMapping) {
  const struct {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"ascii", "URL Api_Key", "url api_key"},
      {"Latin-1", "ÄÖÜ ß", "äöü ß"},
      {"alternating pairs", "ĀāĂ", "āāă"},
      {"Kelvin sign", "\xe2\x84\xaa", "k"},
      {"dotted capital I", "\xc4\xb0NTERVAL", "interval"},
      {"Greek and Cyrillic", "ΣΑ ЖЯ", "σα жя"},
      {"Deseret above the BMP", "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"},
      {"invalid bytes kept",
       "A\xff"
       "B",
       "a\xff"
       "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toLower(c.in), c.want) << c.name;
  }
}

// The edge rows sit on both sides of the limits: U+0080 and U+009F are replaced while U+00A0
// stays, and U+2029, U+202F, U+2065 and U+206A stay although they touch the bidi ranges. In the
// escape sequence only the ESC byte changes, which leaves "[2J" as plain text.
TEST(CleanControl, ReplacesControls) {
  const struct {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"plain", "node-1", "node-1"},
      {"escape sequence defused", "\x1b[2Jx", "?[2Jx"},
      {"line ends become blanks", "a\nb\rc", "a b c"},
      {"tab and NUL", "a\tb\0c"s, "a?b?c"},
      {"DEL", "a\x7f", "a?"},
      {"C1 CSI",
       "\xc2\x9b"
       "31m",
       "?31m"},
      {"C1 edges", "\xc2\x80\xc2\x9f\xc2\xa0", "??\xc2\xa0"},
      {"Unicode kept", "東京 🙂", "東京 🙂"},
      {"stray 8-bit C1 byte replaced, other invalid bytes kept", "\xff\x9b\xe9", "\xff?\xe9"},
      {"bidi embeddings, overrides and isolates", "a\u202Ab\u202Ec\u2066d\u2069",
       "a?b?c?d?"},
      {"bidi marks", "\u200Ea\u200Fb\u061C", "?a?b?"},
      {"neighbours of the bidi controls kept", "\u2029\u202F\u2065\u206A",
       "\u2029\u202F\u2065\u206A"},
      {"marks, joiners and selectors kept", "Zu\u0308rich\u200D\uFE0F", "Zu\u0308rich\u200D\uFE0F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanControl(c.in), c.want) << c.name;
  }
}

// The ASCII space is the one blank that counts as printable, hence the false for U+3000.
TEST(IsPrint, Categories) {
  EXPECT_TRUE(isPrint(U' '));
  EXPECT_TRUE(isPrint(U'~'));
  EXPECT_TRUE(isPrint(U'é'));
  EXPECT_TRUE(isPrint(0x1F642));  // emoji
  EXPECT_FALSE(isPrint(0x7F));
  EXPECT_FALSE(isPrint(0x3000));    // ideographic space
  EXPECT_FALSE(isPrint(0xE000));    // private use
  EXPECT_FALSE(isPrint(0x0378));    // unassigned
  EXPECT_FALSE(isPrint(0x10FFFF));  // non-character
}

// U+0300 and U+0370 share block 3, so the block bit cannot tell them apart and the full table must
// answer. Code points from U+10000 up, such as the emoji and tag rows, skip the block test
// altogether.
TEST(IsZeroWidth, MarksAndFormatCharacters) {
  const struct {
    const char* name;
    char32_t r;
    bool want;
  } cases[] = {
      {"letter", U'a', false},
      {"soft hyphen", 0x00AD, false},
      {"combining grave, the first mark", 0x0300, true},
      {"combining diaeresis", 0x0308, true},
      {"greek letter after the marks", 0x0370, false},
      {"hebrew point", 0x05B0, true},
      {"thai vowel sign", 0x0E31, true},
      {"thai letter", 0x0E17, false},
      {"devanagari vowel sign (spacing)", 0x093E, false},
      {"zero-width space", 0x200B, true},
      {"zero-width non-joiner", 0x200C, true},
      {"zero-width joiner", 0x200D, true},
      {"left-to-right mark", 0x200E, true},
      {"hyphen", 0x2010, false},
      {"combining enclosing keycap", 0x20E3, true},
      {"ideographic full stop", 0x3002, false},
      {"variation selector 16", 0xFE0F, true},
      {"zero-width no-break space", 0xFEFF, true},
      {"emoji", 0x1F600, false},
      {"tag latin small a", 0xE0061, true},
      {"variation selector 256", 0xE01EF, true},
      {"last code point", 0x10FFFF, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isZeroWidth(c.r), c.want) << c.name;
}

TEST(SizeText, WholeUnitsOrBytes) {
  struct Case {
    std::size_t bytes;
    const char* want;
  };
  // 1536 is one and a half KiB and so stays in bytes; 1 MiB + 1024 is a whole number of KiB only.
  const Case cases[] = {
      {std::size_t{256} << 20, "256 MiB"}, {std::size_t{16} << 20, "16 MiB"}, {1024, "1 KiB"},
      {1536, "1536 bytes"},                {1000, "1000 bytes"},              {0, "0 bytes"},
      {(std::size_t{1} << 20) + 1024, "1025 KiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(sizeText(c.bytes), c.want) << c.bytes;
}

}  // namespace
}  // namespace tarn::base
