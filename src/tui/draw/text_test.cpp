/*
 * Checks the column arithmetic of the text drawing functions: widths, stripping of escape
 * sequences, clipping, padding, scrolling and cutting. Tables of literal rows pin the edge cases,
 * and generated texts then compare the fast functions with slow references built from std::regex
 * and rune-by-rune decoding. The two generators start from constant seeds and return fresh
 * vectors, so the tests depend on neither state nor order. Composite functions are checked against
 * their parts: fitLine against padRight over cleanLine, the appending and in-place forms against
 * the returning ones, and shownSpans against the line fitLine really produces.
 */
#include "tui/draw/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "base/text.hpp"

namespace tarn::tui::draw {
namespace {

// Each ideograph is three bytes but two columns, so counting bytes instead of columns shows at
// once. Any odd limit falls in the middle of a character, which forces the cases where a column
// stays empty.
const std::string kFiveWide = "\u4E2D\u6587\u4E2D\u6587\u4E2D";  // 10 columns

TEST(RuneWidth, FollowsTheTableBoundaries) {
  struct Row {
    const char* name;
    char32_t r;
    int want;
  };
  // Rows come mostly in pairs on the two sides of a range edge, so a range that is off by one
  // fails by name. U+3099 lies inside the wide block from U+2E80 to U+A4CF yet has width 0, so the
  // zero-width test has to win over the wide ranges.
  const Row rows[] = {
      {"nul", 0, 0},
      {"unit separator", 31, 0},
      {"space", 32, 1},
      {"tilde", 126, 1},
      {"del", 127, 0},
      {"last C1", 159, 0},
      {"nbsp", 160, 1},
      {"before the combining marks", 0x02FF, 1},
      {"combining acute", 0x0301, 0},
      {"last combining diacritical", 0x036F, 0},
      {"after the combining diacriticals", 0x0370, 1},
      {"soft hyphen", 0x00AD, 1},
      {"thai tone mark", 0x0E48, 0},
      {"arabic letter mark", 0x061C, 0},
      {"zero-width space", 0x200B, 0},
      {"zero-width non-joiner", 0x200C, 0},
      {"zero-width joiner", 0x200D, 0},
      {"right-to-left override", 0x202E, 0},
      {"word joiner", 0x2060, 0},
      {"combining enclosing circle", 0x20DD, 0},
      {"kana voiced mark inside the wide block", 0x3099, 0},
      {"variation selector 16", 0xFE0F, 0},
      {"zero-width no-break space", 0xFEFF, 0},
      {"variation selector 17", 0xE0100, 0},
      {"before hangul jamo", 0x10FF, 1},
      {"hangul jamo first", 0x1100, 2},
      {"hangul jamo last", 0x115F, 2},
      {"after hangul jamo", 0x1160, 1},
      {"left angle bracket", 0x2329, 2},
      {"right angle bracket", 0x232A, 2},
      {"after angle brackets", 0x232B, 1},
      {"before cjk radicals", 0x2E7F, 1},
      {"cjk radicals", 0x2E80, 2},
      {"ideograph", 0x4E2D, 2},
      {"yi last", 0xA4CF, 2},
      {"after yi", 0xA4D0, 1},
      {"hangul syllable first", 0xAC00, 2},
      {"hangul syllable last", 0xD7A3, 2},
      {"after hangul syllables", 0xD7A4, 1},
      {"compatibility ideograph", 0xF900, 2},
      {"compatibility ideograph last", 0xFAFF, 2},
      {"vertical form", 0xFE10, 2},
      {"vertical form last", 0xFE19, 2},
      {"after vertical forms", 0xFE1A, 1},
      {"cjk compatibility form", 0xFE30, 2},
      {"small form last", 0xFE6F, 2},
      {"fullwidth first", 0xFF00, 2},
      {"fullwidth last", 0xFF60, 2},
      {"halfwidth katakana", 0xFF61, 1},
      {"fullwidth sign", 0xFFE0, 2},
      {"fullwidth sign last", 0xFFE6, 2},
      {"after fullwidth signs", 0xFFE7, 1},
      {"replacement character", 0xFFFD, 1},
      {"regional indicator", 0x1F1E6, 1},
      {"emoji first", 0x1F300, 2},
      {"emoji last", 0x1FAFF, 2},
      {"after emoji", 0x1FB00, 1},
      {"last code point", 0x10FFFF, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(runeWidth(row.r), row.want) << row.name;
  }
}

TEST(DisplayWidth, CountsColumnsWithoutSequences) {
  struct Row {
    const char* name;
    std::string text;
    int want;
  };
  // Bytes that do not decode count one column each: "ab" followed by the two bytes of a cut glyph
  // gives 2 + 2 = 4. A sequence the pattern rejects loses only its escape, which has no width, so
  // "\x1b[38:5m" measures the six characters "[38:5m". In the last row 0xC3 and 0xA9 become one
  // character only after the sequence between them is taken out, hence 1 and not 2.
  const Row rows[] = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"cjk", "\u4E2D\u6587", 4},
      {"flag emoji is two indicators", "\U0001F1E9\U0001F1EA", 2},
      {"emoji", "\U0001F600", 2},
      {"combining mark takes no column", "e\u0301", 1},
      {"decomposed Zurich", "Zu\u0308rich", 6},
      {"thai with tone marks", "\u0E17\u0E35\u0E48\u0E19\u0E35\u0E48", 2},
      {"joiners and selectors", "a\u200Bb\u200Cc\u200Dd\uFE0F", 4},
      {"a mark among box glyphs", "\u2500\u20DD\u2500", 2},
      {"coloured", "\x1b[31mred\x1b[0m", 3},
      {"private mode sequence", "\x1b[?25lx", 1},
      {"parameters and letter", "\x1b[1;2;3Hx", 1},
      {"line feed counts nothing", "a\nb", 2},
      {"tab counts nothing", "a\tb", 2},
      {"c1 control", "\u0085", 0},
      {"invalid byte", "\xff", 1},
      {"truncated sequence is two bytes", "\xe4\xb8", 2},
      {"lone continuation bytes", "\x80\x80", 2},
      {"overlong form", "\xc0\xaf", 2},
      {"encoded surrogate", "\xed\xa0\x80", 3},
      {"overlong three-byte form", "\xe0\x80\xaf", 3},
      {"replacement character encoded", "\xef\xbf\xbd", 1},
      {"truncated at the end", "ab\xef\xbf", 4},
      {"private use", "\xee\x80\x80", 1},
      {"two-byte form with a bad continuation", "\xc3(", 2},
      {"unterminated sequence", "\x1b[12", 3},
      {"colon is no parameter", "\x1b[38:5m", 6},
      {"escape without bracket", "\x1b" "abc", 3},
      {"double escape", "\x1b\x1b[1m", 0},
      {"bytes join once the sequence is gone", "\xc3\x1b[0m\xa9", 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(displayWidth(row.text), row.want) << row.name;
  }
}

// The plain text is 3 columns of ASCII, 2 of ideograph and 1 for each regional indicator, 7 in
// all, and the styling around it must add nothing.
TEST(DisplayWidth, StyledEqualsPlain) {
  const std::string plain = "ab \u4E2D\U0001F1E9\U0001F1EA";
  EXPECT_EQ(displayWidth("\x1b[1m\x1b[36m" + plain + "\x1b[0m"), displayWidth(plain));
}

TEST(StripANSI, RemovesExactlyThePatternMatches) {
  struct Row {
    const char* name;
    std::string text;
    std::string want;
  };
  // Stripping is a single pass whose output is not scanned again. In "inner match only" the first
  // "\x1b[" is followed by an escape and cannot match, the inner "\x1b[0m" is removed, and the
  // remaining "\x1b[m" stays although it would now match itself.
  const Row rows[] = {
      {"plain", "abc", "abc"},
      {"sgr", "\x1b[1mbold\x1b[0m", "bold"},
      {"cursor", "\x1b[?25l\x1b[2J\x1b[3;1Hx\x1b[K", "x"},
      {"no letter", "a\x1b[12", "a\x1b[12"},
      {"colon stops the match", "\x1b[38:5m", "\x1b[38:5m"},
      {"inner match only", "\x1b[\x1b[0mm", "\x1b[m"},
      {"escape alone", "\x1b", "\x1b"},
      {"escape then other", "\x1b(B", "\x1b(B"},
      {"empty parameters", "\x1b[m!", "!"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(stripANSI(row.text), row.want) << row.name;
  }
}

// Texts made of the pieces that matter to the pattern and to UTF-8 decoding,
// from a fixed-seed generator so that a failure repeats.
std::vector<std::string> trickyTexts() {
  // Some pieces are parts of characters: 0xC3 then 0xA9 form one two-byte character, and
  // "\xe4\xb8" then 0xAD form U+4E2D. Random order therefore yields whole, cut and misplaced
  // sequences, and escapes with or without a final letter.
  static const char* const pieces[] = {"\x1b", "[", "0", "9", ";", "?", "m", "A", "z", ":", " ",
                                       "x", "\xc3", "\xa9", "\xe4\xb8", "\xad", "\u4E2D", "\n"};
  std::vector<std::string> out;
  // The seed, the constants and the order of the pieces together determine every text. Changing
  // one of them replaces the whole set, so a failure seen before may no longer come up.
  std::uint32_t seed = 12345;
  for (int n = 0; n < 3000; ++n) {
    std::string t;
    // Unsigned arithmetic wraps modulo 2^32, which is well defined. The picks use the high bits,
    // because the low bits of such a generator repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    // The top byte modulo 12 gives 0 to 11 pieces, so empty texts are part of the set.
    const std::uint32_t len = (seed >> 24) % 12;
    for (std::uint32_t k = 0; k < len; ++k) {
      seed = seed * 1664525u + 1013904223u;
      t += pieces[(seed >> 16) % std::size(pieces)];
    }
    out.push_back(t);
  }
  return out;
}

// Expects text whose sequences are already removed, since it gives a bracket or digit its normal
// column wherever it stands. It has no special path for long runs, which makes it a fair judge of
// displayWidth.
int referenceWidth(const std::string& stripped) {
  int w = 0;
  std::string_view rest = stripped;
  while (!rest.empty()) {
    const base::DecodedRune d = base::decodeRune(rest);
    w += runeWidth(d.rune);
    // The loop ends only because decodeRune reports at least one byte for non-empty input, invalid
    // bytes included.
    rest.remove_prefix(d.size);
  }
  return w;
}

TEST(StripANSI, AgreesWithTheRegularExpression) {
  // An escape, a bracket, any number of digits, semicolons or question marks, and exactly one
  // ASCII letter. A different byte before the letter means no match at that position.
  const std::regex pattern("\x1b\\[[0-9;?]*[A-Za-z]");
  for (const std::string& t : trickyTexts()) {
    const std::string want = std::regex_replace(t, pattern, "");
    ASSERT_EQ(stripANSI(t), want) << base::quote(t);
    // displayWidth gets the raw text and the reference the stripped one, so this also covers bytes
    // that become neighbours only when the sequence between them is dropped.
    ASSERT_EQ(displayWidth(t), referenceWidth(want)) << base::quote(t);
  }
}

// Texts of box, bar and arrow glyphs, their loose bytes, ASCII and escape
// sequences, long enough to cross the vector blocks of the measuring loop:
// the measure of the plain runs must agree with decoding code point by code
// point, also where a glyph is cut, doubled or runs into an escape.
std::vector<std::string> glyphTexts() {
  // The order matters, because the generator picks from a prefix of this array. The first 12
  // entries are whole three-byte glyphs, the first 24 add more glyphs and the loose bytes 0xE2,
  // 0x94 and 0x80, which in that order spell U+2500, and ASCII and escapes come only with the full
  // array. A new piece put near the front shifts these groups.
  static const char* const pieces[] = {
      "\u2500", "\u2502", "\u200B", "\u20DD", "\u2022", "\u2581", "\u2588", "\u2191",
      "\u2026", "\u2329", "\u202E", "\u2065", "\u20F1", "\u2DFF", "\u2D7F", "\u2CF2",
      "\u232A", "\u232B", "\u2E7F", "\u2E80", "\u2FFF", "\xe2",   "\x94",   "\x80",
      "\xba",   "\x8c",   "\xa9",   "\u00B7", "\u4E2D", " ",       "x",       "~",
      "\x7f",   "\x1b[2m", "\x1b[0m", "\x1b[:m", "\x1b",  "\n",     "\t"};
  std::vector<std::string> out;
  std::uint32_t seed = 777;
  // Length depends on n % 4 and the choice of pieces on n % 3. As 4 and 3 share no factor, each
  // choice of pieces meets the long texts once in every twelve rounds.
  for (int n = 0; n < 4000; ++n) {
    std::string t;
    seed = seed * 1664525u + 1013904223u;
    // Every fourth text is long enough to span several blocks of bytes.
    const std::uint32_t len = (seed >> 24) % 48 + (n % 4 == 0 ? 120 : 0);
    // Most texts draw from the first pieces only, so that long valid runs
    // occur as well as broken ones.
    const std::uint32_t kinds = (n % 3 == 0) ? std::size(pieces) : (n % 3 == 1 ? 12 : 24);
    for (std::uint32_t k = 0; k < len; ++k) {
      seed = seed * 1664525u + 1013904223u;
      t += pieces[(seed >> 16) % kinds];
    }
    out.push_back(t);
  }
  // Long runs of one-column bytes and of wide glyphs fill whole blocks.
  out.push_back(std::string(1000, 'x'));
  // U+2E80 is the first wide code point of its block and takes three bytes for two columns, so 300
  // of them are 900 bytes and 600 columns.
  std::string wide;
  for (int k = 0; k < 300; ++k) wide += "\u2E80";
  // The switch from wide glyphs to dashes and back falls inside long runs: 600 + 300 + 600 = 1500
  // columns in 2100 bytes.
  out.push_back(wide + std::string(300, '-') + wide);
  return out;
}

TEST(DisplayWidth, GlyphRunsAgreeWithDecoding) {
  const std::regex pattern("\x1b\\[[0-9;?]*[A-Za-z]");
  for (const std::string& t : glyphTexts()) {
    const std::string stripped = std::regex_replace(t, pattern, "");
    ASSERT_EQ(displayWidth(t), referenceWidth(stripped)) << base::quote(t);
  }
}

// The measuring loop's own test for the glyphs of no column agrees with the
// table for every code point it sees (U+2000-U+2FFF).
TEST(DisplayWidth, GlyphsOfNoColumnAgreeWithTheTable) {
  // The glyph is encoded by hand as three bytes, which is right for the whole range. U+2500
  // becomes 0xE2, then 0x80 | 0x14 = 0x94, then 0x80.
  for (char32_t r = 0x2000; r <= 0x2FFF; ++r) {
    std::string t = "-";
    t += static_cast<char>(0xE0 | (r >> 12));
    t += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    t += static_cast<char>(0x80 | (r & 0x3F));
    t += "-";
    // Doubling the text puts the glyph at two offsets with ASCII on both sides. U+200B must give 2
    // * (2 + 0) = 4 and U+2E80 must give 2 * (2 + 2) = 8.
    ASSERT_EQ(displayWidth(t + t), 2 * (2 + runeWidth(r))) << static_cast<std::uint32_t>(r);
    // The equality can be this plain because the range holds no control characters, whose zero
    // width the reference in the next test checks separately from isZeroWidth.
    ASSERT_EQ(runeWidth(r) == 0, base::isZeroWidth(r)) << static_cast<std::uint32_t>(r);
  }
}

TEST(RuneWidth, AgreesWithTheRangesEverywhere) {
  // The wide ranges, written out once more as the plain list they are, after
  // the code points of no column.
  const auto reference = [](char32_t r) {
    // This has to come before the wide ranges, since U+3099 is in one of them and would otherwise
    // come out as 2.
    if (r < 32 || (r >= 127 && r <= 159) || base::isZeroWidth(r)) return 0;
    // Both ends of each pair are inclusive.
    const char32_t wide[][2] = {{0x1100, 0x115F}, {0x2329, 0x232A}, {0x2E80, 0xA4CF},
                                {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE19},
                                {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
                                {0x1F300, 0x1FAFF}};
    for (const auto& range : wide) {
      if (r >= range[0] && r <= range[1]) return 2;
    }
    return 1;
  };
  // The loop runs one past U+10FFFF, so a value outside Unicode is compared as well.
  for (char32_t r = 0; r <= 0x110000; ++r) {
    ASSERT_EQ(runeWidth(r), reference(r)) << static_cast<std::uint32_t>(r);
  }
}

// True when every "\x1b[" of `t` either starts a pattern match or has no
// letter after it: the clipping walk then passes exactly what the width
// measurement skips.
bool onlyPatternSequences(const std::string& t) {
  // The search resumes one byte after each hit, so an escape nested in a broken sequence gets its
  // own check.
  for (std::size_t p = t.find("\x1b["); p != std::string::npos; p = t.find("\x1b[", p + 1)) {
    if (ansiSequenceLength(t, p) > 0) continue;
    // The clipping walk copies from the bracket to the first letter whatever lies between, while
    // the width pattern gives up at a foreign byte. "\x1b[38:5m" thus returns false because of its
    // m, whereas "\x1b[12" has no letter and both treat it as ordinary text.
    for (std::size_t k = p + 2; k < t.size(); ++k) {
      const char c = t[k];
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
    }
  }
  return true;
}

TEST(FitLine, AlwaysFillsTheWidth) {
  for (const std::string& t : trickyTexts()) {
    for (int width = 1; width <= 8; ++width) {
      const std::string line = fitLine(t, width);
      // Only sequences the pattern does not match can leave a line wider.
      if (onlyPatternSequences(t)) {
        ASSERT_EQ(displayWidth(line), width) << base::quote(t) << " " << width;
        // The clipped line may be narrower than the limit, because a wide character that does not
        // fit is left out whole. Filling up the difference is the job of padRight.
        ASSERT_LE(displayWidth(cleanLine(t, width)), width) << base::quote(t) << " " << width;
      }
      // This holds without the condition above, even for lines that come out too wide, because it
      // compares two ways to build the same bytes.
      ASSERT_EQ(line, padRight(cleanLine(t, width), width)) << base::quote(t);
    }
  }
}

TEST(FitLine, MarqueeAlwaysFillsTheWidth) {
  for (const std::string& t : trickyTexts()) {
    for (int frame = 0; frame < 4; ++frame) {
      const Marquee on{frame * 3, true};
      for (int width = 2; width <= 6; ++width) {
        const std::string line = fitLine(t, width, on);
        // A line that scrolls loses its sequences first, so the condition looks at what is left
        // after stripping.
        if (onlyPatternSequences(stripANSI(t))) {
          ASSERT_EQ(displayWidth(line), width) << base::quote(t) << " " << width;
        }
        // A text that fits is taken as it is and keeps its colours. Calling marqueeLine for it
        // would strip them, as its row "fits returns cleaned text" shows.
        const std::string window =
            displayWidth(t) > width ? marqueeLine(t, width, frame * 3) : t;
        ASSERT_EQ(line, padRight(cleanLine(window, width), width)) << base::quote(t);
      }
    }
  }
}

TEST(AppendFitLine, AppendsWhatFitLineReturns) {
  std::vector<std::string> texts = trickyTexts();
  const std::vector<std::string> glyphs = glyphTexts();
  texts.insert(texts.end(), glyphs.begin(), glyphs.end());
  for (const Marquee marquee : {Marquee{}, Marquee{5, true}}) {
    for (const std::string& t : texts) {
      for (const int width : {0, 1, 2, 5, 9, 20}) {
        // The prefix proves that appendFitLine adds to the string and leaves its contents alone.
        // writeFrame depends on that, as it appends each row to one buffer right after the cursor
        // sequence.
        std::string out = "head";
        appendFitLine(out, t, width, marquee);
        ASSERT_EQ(out, "head" + fitLine(t, width, marquee)) << base::quote(t) << " " << width;
      }
    }
  }
}

TEST(FillBodyInPlace, GivesWhatFillBodyReturns) {
  const std::vector<std::string> glyphs = glyphTexts();
  // Forty glyph texts plus the wide one make 41 lines. Of the heights below, 41 fits exactly, 5
  // cuts, 60 has to add 19 lines, and 0 and -1 leave none.
  std::vector<std::string> lines(glyphs.begin(), glyphs.begin() + 40);
  lines.push_back(kFiveWide);
  for (const bool on : {false, true}) {
    const Marquee marquee{2, on};
    for (const int width : {0, 1, 3, 12, 40}) {
      for (const int height : {-1, 0, 5, 41, 60}) {
        // A fresh copy for each case, because fillBodyInPlace changes its argument and the next
        // size must start from the full lines.
        std::vector<std::string> got = lines;
        fillBodyInPlace(got, width, height, marquee);
        EXPECT_EQ(got, fillBody(lines, width, height, marquee)) << width << " " << height;
      }
    }
  }
}

// The result is the length in bytes of a sequence that starts exactly at the given position, and 0
// when none does. The second text gives 6 at position 1 but 0 at position 0, so there is no search
// ahead, and a sequence without its letter also gives 0.
TEST(AnsiSequenceLength, MeasuresOneSequence) {
  EXPECT_EQ(ansiSequenceLength("\x1b[0m", 0), 4u);
  EXPECT_EQ(ansiSequenceLength("x\x1b[?25h", 1), 6u);
  EXPECT_EQ(ansiSequenceLength("x\x1b[?25h", 0), 0u);
  EXPECT_EQ(ansiSequenceLength("\x1b[", 0), 0u);
  EXPECT_EQ(ansiSequenceLength("\x1b", 0), 0u);
  EXPECT_EQ(ansiSequenceLength("\x1b[1 m", 0), 0u);
}

// Shared by the clipping and padding tests. The width may be zero or negative, and the expected
// text is compared byte for byte, so sequences and marks count too.
struct ClipRow {
  const char* name;
  std::string text;
  int width;
  std::string want;
};

TEST(CleanLine, ClipsToWidth) {
  std::string manyMarks;
  // The marks add 400 bytes and no column, so the row that uses them still fits in 3 columns and
  // must come back unchanged.
  for (int k = 0; k < 200; ++k) manyMarks += "\u0301";
  // A clipped line keeps one column for the ellipsis. kFiveWide at width 6 has 5 left for text:
  // two ideographs take 4, a third would need 6, and the result is 5 columns wide. Text with
  // sequences also gets a closing reset after the ellipsis, so its colour cannot run on into what
  // follows.
  const ClipRow rows[] = {
      {"fits", "abc", 3, "abc"},
      {"width 1 has no ellipsis", "abc", 1, "a"},
      {"width 2", "abc", 2, "a\u2026"},
      {"width 0", "abc", 0, ""},
      {"negative width", "abc", -3, ""},
      {"line feed becomes blank", "a\nb", 5, "a b"},
      {"carriage return becomes blank", "a\r\nb", 5, "a  b"},
      {"blank counts after the line feed turns into it", "ab\ncd", 4, "ab \u2026"},
      {"wide characters leave a column", kFiveWide, 6, "\u4E2D\u6587\u2026"},
      {"wide first character at width 1 gives the ellipsis", "\u4E2D\u6587", 1, "\u2026"},
      {"wide character exactly fits", "\u4E2Dab", 3, "\u4E2D\u2026"},
      {"zero-width controls are kept", "a\x01" "bcd", 3, "a\x01" "b\u2026"},
      {"a mark stays with its character at the cut", "e\u0301fgh", 3, "e\u0301f\u2026"},
      {"a clipped character takes its marks along", "abe\u0301cd", 3, "ab\u2026"},
      {"hundreds of marks take no column", "x" + manyMarks + "yz", 3, "x" + manyMarks + "yz"},
      {"invalid bytes are one column each", "\xff\xfe\xfd", 2, "\xff\u2026"},
      {"styled fits unchanged", "\x1b[31mab\x1b[0m", 2, "\x1b[31mab\x1b[0m"},
      {"styled is cut and reset", "\x1b[31mhello world\x1b[0m", 6, "\x1b[31mhello\u2026\x1b[0m"},
      {"styled at width 1 is empty", "\x1b[31mhello\x1b[0m", 1, ""},
      {"sequences past the cut are dropped", "\x1b[1mab\x1b[0mcdef\x1b[32mgh\x1b[0m", 4,
       "\x1b[1mab\x1b[0mc\u2026\x1b[0m"},
      {"styled with line feed", "\x1b[1ma\nbcd\x1b[0m", 4, "\x1b[1ma b\u2026\x1b[0m"},
  };
  for (const ClipRow& row : rows) {
    EXPECT_EQ(cleanLine(row.text, row.width), row.want) << row.name;
  }
}

TEST(CleanLineANSI, WalksSequencesAsTheyAreWritten) {
  // In the first row x, [, 1 and 2 fill four columns and the ellipsis the fifth, and no reset
  // follows because no sequence was copied. In the second the whole "\x1b[38:5:1m" passes as one
  // sequence of no width, although stripANSI would leave it in place.
  const ClipRow rows[] = {
      // No letter follows: the escape is an ordinary zero-width character.
      {"unterminated sequence", "x\x1b[12345", 5, "x\x1b[12\u2026"},
      // The walk copies up to the first letter, whatever lies between.
      {"colon parameters", "\x1b[38:5:1mabcdef", 5, "\x1b[38:5:1mabcd\u2026\x1b[0m"},
      {"narrow width", "\x1b[1mabc", 1, ""},
      {"wide character at the cut", "\x1b[1m\u4E2D\u6587", 3, "\x1b[1m\u4E2D\u2026\x1b[0m"},
  };
  for (const ClipRow& row : rows) {
    EXPECT_EQ(cleanLineANSI(row.text, row.width), row.want) << row.name;
  }
}

TEST(PadRight, PadsOrClips) {
  const ClipRow rows[] = {
      {"pads", "ab", 5, "ab   "},
      {"exact", "abc", 3, "abc"},
      {"clips", "abcdef", 4, "abc\u2026"},
      {"empty", "", 3, "   "},
      {"zero width", "abc", 0, ""},
      {"styled pads by visible width", "\x1b[1mab\x1b[0m", 4, "\x1b[1mab\x1b[0m  "},
      {"wide pads", "\u4E2D", 3, "\u4E2D "},
      {"wide first character at width 1 gives the ellipsis", "\u4E2Dx", 1, "\u2026"},
      {"wide character at the edge leaves a blank", "a\u4E2Db", 3, "a\u2026 "},
      {"wide characters at the edge", "\u4E2D\u6587\u5B57", 4, "\u4E2D\u2026 "},
  };
  for (const ClipRow& row : rows) {
    EXPECT_EQ(padRight(row.text, row.width), row.want) << row.name;
  }
}

TEST(FitLine, ClipsAndPadsWithoutMarquee) {
  // The row outside the pattern measures 8 + 4 + 1 = 13 columns after clipping, since "[38:5:1m"
  // counts as text, so it gets no padding. In the joined row the clipping counts 0xC3 and 0xA9 as
  // a column each, but the finished line measures them as one character, 3 columns in all, and one
  // blank is added.
  const ClipRow rows[] = {
      {"empty to 5", "", 5, "     "},
      {"empty to 0", "", 0, ""},
      {"short", "ab", 4, "ab  "},
      {"long", "abcdef", 4, "abc\u2026"},
      {"wide clip gets a blank", kFiveWide, 6, "\u4E2D\u6587\u2026 "},
      {"line feed", "a\nb", 4, "a b "},
      {"styled to width 1 is a blank", "\x1b[31mhello\x1b[0m", 1, " "},
      {"styled long", "\x1b[7mabcdef\x1b[0m", 4, "\x1b[7mabc\u2026\x1b[0m"},
      {"wide first character at width 1", "\u4E2D\u6587", 1, "\u2026"},
      // The pattern does not match this sequence, so its bytes count columns
      // and the clipped line is already wider than the width.
      {"sequence outside the pattern", "\x1b[38:5:1mabcdef", 5, "\x1b[38:5:1mabcd\u2026\x1b[0m"},
      {"invalid byte in styled text", "\x1b[1m\xff" "abcdef", 4, "\x1b[1m\xff" "ab\u2026\x1b[0m"},
      // The two bytes around the sequence form one character once it is gone.
      {"bytes joined across a sequence", "\xc3\x1b[1m\xa9" "abcdef", 4,
       "\xc3\x1b[1m\xa9" "a\u2026\x1b[0m "},
  };
  for (const ClipRow& row : rows) {
    EXPECT_EQ(fitLine(row.text, row.width), row.want) << row.name;
  }
}

TEST(FitLine, ScrollsWhenMarqueeIsOn) {
  struct Row {
    const char* name;
    std::string text;
    int width;
    int frame;
    std::string want;
  };
  // "abcdefghij" at width 5: gap 3, period 13.
  const Row rows[] = {
      {"frame 0", "abcdefghij", 5, 0, "abcde"},
      {"frame 2", "abcdefghij", 5, 2, "cdefg"},
      {"into the gap", "abcdefghij", 5, 9, "j   a"},
      {"period repeats", "abcdefghij", 5, 13, "abcde"},
      {"colours are dropped", "\x1b[31mabcdefghij\x1b[0m", 5, 1, "bcdef"},
      {"short text stays", "\x1b[31mab\x1b[0m", 5, 7, "\x1b[31mab\x1b[0m   "},
      {"wide straddle is padded", kFiveWide, 5, 1, "\u4E2D\u6587 "},
      {"width 1", "abc", 1, 4, "a"},
  };
  // At frame 9 the window covers columns 9 to 13: the j, the three blanks of the gap and the a of
  // the next round. For kFiveWide frame 1 starts in the right half of the first ideograph, which
  // is shown whole; the second makes four columns, the third would need six, and a blank fills the
  // fifth.
  for (const Row& row : rows) {
    EXPECT_EQ(fitLine(row.text, row.width, Marquee{row.frame, true}), row.want) << row.name;
  }
  // With scrolling off the frame number has no effect, and the line is clipped from its first
  // column.
  EXPECT_EQ(fitLine("abcdefghij", 5, Marquee{3, false}), "abcd\u2026");
  EXPECT_EQ(fitLine("abcdefghij", 5), "abcd\u2026");
}

TEST(MarqueeLine, WindowsAtSeveralFrames) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";  // 30 columns
  struct Row {
    const char* name;
    std::string text;
    int width;
    int frame;
    std::string want;
  };
  // The gap depends on the width: 5 blanks at width 20 and 3 at width 10. Thirty columns therefore
  // repeat after 35 frames at width 20, and frames 35 and 70 both equal frame 0.
  const Row rows[] = {
      {"frame 0 shows columns 0 to 19", thirty, 20, 0, "abcdefghijklmnopqrst"},
      {"frame 11 reaches the gap", thirty, 20, 11, "lmnopqrstuvwxyz0123 "},
      {"frame 30 is all gap then the start", thirty, 20, 30, "     abcdefghijklmno"},
      {"frame 34", thirty, 20, 34, " abcdefghijklmnopqrs"},
      {"frame 35 repeats frame 0", thirty, 20, 35, "abcdefghijklmnopqrst"},
      {"frame 70 repeats frame 0", thirty, 20, 70, "abcdefghijklmnopqrst"},
      {"width 10 has gap 3", thirty, 10, 30, "   abcdefg"},
      {"fits returns cleaned text", "a\nb\x1b[1mc", 5, 3, "a bc"},
      {"width 1", thirty, 1, 5, "a"},
      {"width 0", thirty, 0, 5, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(marqueeLine(row.text, row.width, row.frame), row.want) << row.name;
  }
}

TEST(ShownSpans, Literals) {
  struct Row {
    const char* name;
    int lineWidth;
    int width;
    Marquee marquee;
    Span span;
    std::vector<Span> want;
  };
  // Spans are in line columns on input and screen columns on output. Without scrolling, 30 columns
  // on 20 show columns 0 to 18 before the ellipsis, so a span from 15 keeps 4. Scrolled by 20, the
  // line's last ten columns fill 0 to 9 and its next round begins at 35 - 20 = 15, so one span
  // comes back as two.
  const Row rows[] = {
      {"line fits", 10, 20, {}, {2, 3}, {{2, 3}}},
      {"clipped line keeps the columns before the ellipsis", 30, 20, {}, {15, 10}, {{15, 4}}},
      {"columns past the cut show nowhere", 30, 20, {}, {19, 5}, {}},
      // Width 20 puts five blanks after the 30 columns: the line comes round
      // every 35 columns.
      {"scrolled left", 30, 20, {10, true}, {12, 4}, {{2, 4}}},
      {"cut by the left edge", 30, 20, {10, true}, {8, 4}, {{0, 2}}},
      {"start again after the end", 30, 20, {30, true}, {0, 8}, {{5, 8}}},
      {"end and start again on one screen", 30, 20, {20, true}, {0, 30}, {{0, 10}, {15, 5}}},
      {"nothing on no columns", 30, 0, {3, true}, {0, 30}, {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(shownSpans(row.lineWidth, row.width, row.marquee, row.span), row.want) << row.name;
  }
}

// Every column that fitLine shows of a label, and no other, is in the
// label's spans, however the line is clipped or scrolled.
TEST(ShownSpans, AgreeWithFitLine) {
  // Each label repeats a letter of its own, so one character on screen tells which label it
  // belongs to. All are ASCII, which lets size() stand for columns; with the blanks between them
  // the line has 4 + 7 + 2 + 5 + 3 = 21.
  const std::vector<std::string> labels{"aaaa", "bbbbbbb", "cc", "ddddd"};
  std::string line;
  std::vector<Span> spans;
  for (const std::string& label : labels) {
    if (!line.empty()) line += ' ';
    spans.push_back(Span{static_cast<int>(line.size()), static_cast<int>(label.size())});
    line += label;
  }
  const int lineWidth = static_cast<int>(line.size());
  for (int width : {2, 9, 16, lineWidth, 40}) {
    for (int frame = 0; frame < 2 * lineWidth; ++frame) {
      for (bool on : {false, true}) {
        const Marquee marquee{frame, on};
        // Each column of the fitted line, the ellipsis included, as one string.
        std::vector<std::string> cells;
        for (const char c : fitLine(line, width, marquee)) {
          // Continuation bytes have the form 10xxxxxx and join the cell before them, so the three
          // bytes of the ellipsis make one cell. Every character here is one column wide, so cells
          // and columns share their index.
          if ((static_cast<unsigned char>(c) & 0xc0) == 0x80) {
            cells.back() += c;
          } else {
            cells.emplace_back(1, c);
          }
        }
        // Has to stop the test on a mismatch, because the loops below index cells by column up to
        // width.
        ASSERT_EQ(static_cast<int>(cells.size()), width);
        std::vector<char> covered(static_cast<std::size_t>(width), ' ');
        for (std::size_t k = 0; k < labels.size(); ++k) {
          for (const Span& s : shownSpans(lineWidth, width, marquee, spans[k])) {
            // The spans index covered directly, so shownSpans must return only columns from 0 to
            // width - 1.
            for (int c = s.from; c < s.from + s.width; ++c) {
              covered[static_cast<std::size_t>(c)] = labels[k][0];
            }
          }
        }
        for (int c = 0; c < width; ++c) {
          const std::string& cell = cells[static_cast<std::size_t>(c)];
          // The ellipsis is longer than one byte and so counts as blank, like separators, gap and
          // padding: none of them belongs to a label.
          const char want = cell.size() == 1 && cell[0] != ' ' ? cell[0] : ' ';
          EXPECT_EQ(covered[static_cast<std::size_t>(c)], want)
              << "width " << width << " frame " << frame << (on ? " marquee" : "") << " column "
              << c;
        }
      }
    }
  }
}

TEST(SliceVisible, CopiesTheWindow) {
  struct Row {
    const char* name;
    std::string text;
    int start;
    int width;
    std::string want;
  };
  // The result can be narrower than asked, as nothing is padded here. A wide character that
  // straddles the start is copied whole and counts its full two columns, but one that would pass
  // the right edge is left out.
  const Row rows[] = {
      {"middle", "abcdef", 2, 3, "cde"},
      {"past the end", "abc", 5, 2, ""},
      {"negative start", "abc", -1, 2, "ab"},
      {"zero width", "abc", 1, 0, ""},
      {"straddling wide character is whole", "a\u4E2Db", 2, 2, "\u4E2D"},
      {"wide character that would pass the width", "a\u4E2Db", 0, 2, "a"},
      {"zero-width before start is skipped", "a\x01" "b", 1, 1, "b"},
      {"a mark goes with its character", "e\u0301x", 0, 1, "e\u0301"},
      {"a mark of a character before the start is skipped", "e\u0301x", 1, 1, "x"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(sliceVisible(row.text, row.start, row.width), row.want) << row.name;
  }
}

TEST(CutColumns, KeepsTheCellsAndTheirStyling) {
  const std::string dim = "\x1b[2m", red = "\x1b[31m", reset = "\x1b[0m";
  struct Row {
    const char* name;
    std::string text;
    int start;
    int width;
    std::string want;
  };
  // Unlike sliceVisible, the cut fills its width exactly: half a wide character becomes a blank,
  // and so does each column past the end. Sequences before the start are replayed until a reset
  // clears them, so a cut at column 3 behind dim and red opens both, and a reset is added only if
  // styling is still open at the cut.
  const Row rows[] = {
      {"plain middle", "abcdef", 2, 3, "cde"},
      {"past the end is blanks", "abc", 2, 3, "c  "},
      {"wholly past the end", "abc", 5, 2, "  "},
      {"negative start counts from the first column", "abc", -1, 2, "ab"},
      {"zero width", "abc", 1, 0, ""},
      {"styling in force at the start is opened first", dim + "abcdef" + reset, 2, 2,
       dim + "cd" + reset},
      {"every open sequence since the last reset", dim + "ab" + red + "cd" + reset, 3, 1,
       dim + red + "d" + reset},
      {"a reset before the start leaves nothing open", red + "ab" + reset + "cd", 2, 2, "cd"},
      {"a reset inside closes", "a" + red + "bc" + reset + "de", 0, 4,
       "a" + red + "bc" + reset + "d"},
      {"open styling at the cut is reset", "a" + red + "bcd", 0, 2, "a" + red + "b" + reset},
      {"sequences past the cut are left out", "ab" + red + "c", 0, 2, "ab"},
      {"right half of a wide character is a blank", "a\u4E2Db", 2, 2, " b"},
      {"left half of a wide character is a blank", "a\u4E2Db", 0, 2, "a "},
      {"a wide character inside is whole", "a\u4E2Db", 1, 2, "\u4E2D"},
      {"a cut wide character keeps its styling", dim + "\u4E2D\u6587" + reset, 1, 2,
       dim + "  " + reset},
      {"blanks past the end follow the styling in force", red + "ab", 1, 3,
       red + "b  " + reset},
      {"marks of the last cell stay with it", "ae\u0301\u0302x", 1, 1, "e\u0301\u0302"},
      {"marks of a character before the cut are left out", "e\u0301x", 1, 1, "x"},
      {"marks of a cut wide character are left out", "a\u4E2D\u0301b", 2, 2, " b"},
      {"a joiner inside stays", "a\u200Db", 0, 2, "a\u200Db"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cutColumns(row.text, row.start, row.width), row.want) << row.name;
  }
}

TEST(FillBody, ReturnsExactlyHeightLines) {
  using Lines = std::vector<std::string>;
  struct Row {
    const char* name;
    Lines lines;
    int height;
    Lines want;
  };
  // Added lines are full rows of four blanks and not empty strings, so they overwrite the whole
  // width when drawn. Lines beyond the height are dropped from the end.
  const Row rows[] = {
      {"3 lines height 5", {"a", "bb", "ccccc"}, 5, {"a   ", "bb  ", "ccc\u2026", "    ", "    "}},
      {"7 lines height 5", {"1", "2", "3", "4", "5", "6", "7"}, 5, {"1   ", "2   ", "3   ", "4   ", "5   "}},
      {"height 0", {"a"}, 0, {}},
      {"negative height", {"a"}, -2, {}},
      {"no lines", {}, 2, {"    ", "    "}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(fillBody(row.lines, 4, row.height), row.want) << row.name;
  }
}

// Only the number of lines is limited. A limit above the count returns the lines as they are,
// without the filling that fillBody does, and a zero or negative limit gives an empty list.
TEST(LimitRawLines, TakesTheFirstLines) {
  const std::vector<std::string> lines{"a", "b", "c"};
  EXPECT_EQ(limitRawLines(lines, 2), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(limitRawLines(lines, 5), lines);
  EXPECT_TRUE(limitRawLines(lines, 0).empty());
  EXPECT_TRUE(limitRawLines(lines, -1).empty());
}

}  // namespace
}  // namespace tarn::tui::draw
