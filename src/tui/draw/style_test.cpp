/*
 * Checks what Style writes, byte for byte, across its modes: Unicode or ASCII glyphs, with or
 * without colour. Four constant styles serve as fixtures, and most tests run a table of rows
 * against them, naming the row on failure. Exact strings pin the escape sequences, while
 * displayWidth and a painted line of cells check what a terminal would show. The tests share no
 * changing state, so their order does not matter.
 */
#include "tui/draw/style.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tui/draw/cells_testing.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::draw {
namespace {

// FlagLetters defaults to what the console reports, so it is fixed here; the flag rows would
// otherwise depend on the machine.
const Style kUnicode{.FlagLetters = false};
// The default FlagLetters may stand here, because ASCII mode drops regional indicators before that
// setting is looked at.
const Style kAscii{.ASCII = true};
const Style kPlain{.NoColor = true};
const Style kAsciiPlain{.ASCII = true, .NoColor = true};

TEST(Style, ColoursWrapTextInSequenceAndReset) {
  EXPECT_EQ(kUnicode.bold("x"), "\x1b[1mx\x1b[0m");
  EXPECT_EQ(kUnicode.dim("x"), "\x1b[2mx\x1b[0m");
  EXPECT_EQ(kUnicode.inverse("x"), "\x1b[7mx\x1b[0m");
  EXPECT_EQ(kUnicode.red("x"), "\x1b[31mx\x1b[0m");
  EXPECT_EQ(kUnicode.green("x"), "\x1b[32mx\x1b[0m");
  EXPECT_EQ(kUnicode.yellow("x"), "\x1b[33mx\x1b[0m");
  EXPECT_EQ(kUnicode.cyan("x"), "\x1b[36mx\x1b[0m");
}

// A reset ends every attribute at once, so a span has to be opened again after each inner piece.
// These rows pin where the sequences go.
TEST(Style, WrappedSpansHoldAroundInnerPieces) {
  const Style& st = kUnicode;
  struct Row {
    const char* name;
    std::string got;
    std::string want;
  };
  // In the second row inverse has already put its own sequence after the reset of red. Dim then
  // inserts its sequence directly after that same reset, so the order becomes reset, dim, inverse.
  // In the third row the inner reset is the last thing in the text, so dim neither opens again nor
  // adds a second reset.
  const Row rows[] = {
      {"outer attribute comes back after the inner reset", st.bold("a" + st.red("b") + "c"),
       "\x1b[1ma\x1b[31mb\x1b[0m\x1b[1mc\x1b[0m"},
      {"every level comes back, outermost first",
       st.dim(st.inverse("a" + st.red("b") + "c") + "d"),
       "\x1b[2m\x1b[7ma\x1b[31mb\x1b[0m\x1b[2m\x1b[7mc\x1b[0m\x1b[2md\x1b[0m"},
      {"an inner piece at the end ends the span", st.dim("a" + st.red("b")),
       "\x1b[2ma\x1b[31mb\x1b[0m"},
      {"two inner pieces", st.dim(st.green("a") + "b" + st.red("c") + "d"),
       "\x1b[2m\x1b[32ma\x1b[0m\x1b[2mb\x1b[31mc\x1b[0m\x1b[2md\x1b[0m"},
      {"empty span", st.dim(""), "\x1b[2m\x1b[0m"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.got, row.want) << row.name;
  }

  // What a terminal shows: the dim of the outer span on every cell, the
  // inverse of the middle one on its three cells, red on the innermost.
  const auto cells = testing::paintLine(st.dim(st.inverse("a" + st.red("b") + "c") + "d"));
  EXPECT_EQ(testing::cellText(cells), "abcd");
  // One mark per cell: dim covers all four, inverse ends before "d", and red holds only on "b".
  EXPECT_EQ(testing::attributeMask(cells, &testing::Cell::dim), "xxxx");
  EXPECT_EQ(testing::attributeMask(cells, &testing::Cell::inverse), "xxx.");
  EXPECT_EQ(testing::colourMask(cells), ".r..");
}

// Looks for the escape byte in the output of each operation that could write one. The sanitizeText
// entry differs from the rest: its escape comes from the input and is replaced in every mode, not
// just without colour.
TEST(Style, NoColorEmitsNoEscape) {
  for (const Style& st : {kPlain, kAsciiPlain}) {
    const std::vector<std::string> outputs{
        st.bold("x"),          st.dim("x"),           st.inverse("x"),
        st.red("x"),           st.green("x"),         st.yellow("x"),
        st.cyan("x"),          st.miniBar(5, 50),     st.separator(3),
        st.boxTop(5),          st.boxBottom(5),       st.boxLine("x", 5),
        st.coloredStatus(true), st.coloredStatus(false), st.cardTop(5, true),
        st.cardTop(5, false),  st.cardBottom(5, true), st.cardBottom(5, false),
        st.usageBar(5, 95),    st.usageBar(5, 80),    st.usageBar(5, 10),
        st.statusPill(true),   st.statusPill(false),  st.sanitizeText("\x1b[31mx"),
    };
    for (const std::string& out : outputs) {
      EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    }
  }
  // Highlighting is a matter of colour alone, so without colour both kinds of card border are the
  // same text.
  EXPECT_EQ(kPlain.cardTop(6, true), kPlain.cardTop(6, false));
  EXPECT_EQ(kPlain.cardBottom(6, true), kPlain.cardBottom(6, false));
  EXPECT_EQ(kPlain.red("x"), "x");
}

TEST(Style, Glyphs) {
  EXPECT_EQ(kUnicode.up(), "\u2191");
  EXPECT_EQ(kUnicode.down(), "\u2193");
  EXPECT_EQ(kUnicode.vertical(), "\u2502");
  EXPECT_EQ(kAscii.up(), "up");
  EXPECT_EQ(kAscii.down(), "down");
  EXPECT_EQ(kAscii.vertical(), "|");
  // Boxes and bars are built by counting glyphs, so their width in columns is right only while
  // each glyph takes one column. The ASCII arrows are words of two and four letters and are left
  // out.
  for (const char* g : {"\u250C", "\u2510", "\u2514", "\u2518", "\u2500", "\u2502", "\u25CF",
                        "\u00B7", "\u2191", "\u2193"}) {
    EXPECT_EQ(displayWidth(g), 1) << g;
  }
}

TEST(Style, MiniBar) {
  struct Row {
    const char* name;
    Style style;
    int width;
    double percent;
    std::string want;
  };
  // The filled part is rounded to the nearest cell with halves going up: 54.9 of 10 cells is 5.49
  // and fills 5, 55 is 5.5 and fills 6. Values outside 0 to 100 are clamped first, and a width of
  // 0 or less gives no text.
  const Row rows[] = {
      {"54.9 fills 5", kAscii, 10, 54.9, "=====....."},
      {"55 fills 6", kAscii, 10, 55, "======...."},
      {"negative fills none", kAscii, 10, -3, ".........."},
      {"250 fills all", kAscii, 10, 250, "=========="},
      {"unicode cells", kUnicode, 4, 50, "\u25CF\u25CF\u00B7\u00B7"},
      {"width 0", kAscii, 0, 50, ""},
      {"negative width", kUnicode, -2, 50, ""},
      {"width 1 half rounds up", kAscii, 1, 50, "="},
      {"not a number is empty", kAscii, 3, std::nan(""), "..."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.style.miniBar(row.width, row.percent), row.want) << row.name;
  }
  // 37 percent of 10 cells fills 4 and leaves 6. The two glyphs differ in bytes, so the check is
  // on columns, not on size.
  EXPECT_EQ(displayWidth(kUnicode.miniBar(10, 37)), 10);
}

TEST(Style, UsageBarColourThresholds) {
  struct Row {
    const char* name;
    double percent;
    std::string want;
  };
  // The colour follows the percentage as given, not the rounded bar: 74.99, 75 and 89.9 all fill
  // four of five cells, yet the first is cyan and the others yellow. At 90 the bar rounds 4.5 up
  // to five cells and turns red.
  const Row rows[] = {
      {"74.99 is cyan", 74.99, "\x1b[36m====.\x1b[0m"},
      {"75 is yellow", 75, "\x1b[33m====.\x1b[0m"},
      {"89.9 is yellow", 89.9, "\x1b[33m====.\x1b[0m"},
      {"90 is red", 90, "\x1b[31m=====\x1b[0m"},
      {"250 is red", 250, "\x1b[31m=====\x1b[0m"},
      {"negative is cyan", -3, "\x1b[36m.....\x1b[0m"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(kAscii.usageBar(5, row.percent), row.want) << row.name;
  }
  EXPECT_EQ(kAsciiPlain.usageBar(5, 95), "=====");
}

TEST(Style, SeparatorAndBoxes) {
  struct Row {
    const char* name;
    std::string got;
    std::string want;
  };
  // Widths count both borders. A line of width 6 has 4 columns for content, so "ab" gets two
  // blanks and "abcdef" becomes "abc" with an ellipsis. At width 2 only the two sides remain. The
  // card rows add colour to the same borders: cyan when highlighted, dim otherwise.
  const Row rows[] = {
      {"separator", kUnicode.separator(3), "\u2500\u2500\u2500"},
      {"separator ascii", kAscii.separator(3), "---"},
      {"separator 0", kUnicode.separator(0), ""},
      {"top 0", kUnicode.boxTop(0), ""},
      {"top 1", kUnicode.boxTop(1), "\u250C\u2510"},
      {"top 2", kUnicode.boxTop(2), "\u250C\u2510"},
      {"top 3", kUnicode.boxTop(3), "\u250C\u2500\u2510"},
      {"top 5 ascii", kAscii.boxTop(5), "+---+"},
      {"bottom 0", kUnicode.boxBottom(0), ""},
      {"bottom 1", kUnicode.boxBottom(1), "\u2514\u2518"},
      {"bottom 4", kUnicode.boxBottom(4), "\u2514\u2500\u2500\u2518"},
      {"bottom 3 ascii", kAscii.boxBottom(3), "+-+"},
      {"line 0", kUnicode.boxLine("abc", 0), ""},
      {"line 1 unicode", kUnicode.boxLine("abc", 1), "|"},
      {"line 1 ascii", kAscii.boxLine("abc", 1), "|"},
      {"line 2", kUnicode.boxLine("abc", 2), "\u2502\u2502"},
      {"line pads", kUnicode.boxLine("ab", 6), "\u2502ab  \u2502"},
      {"line clips", kUnicode.boxLine("abcdef", 6), "\u2502abc\u2026\u2502"},
      {"line ascii", kAscii.boxLine("ab", 5), "|ab |"},
      {"card top highlighted", kUnicode.cardTop(3, true), "\x1b[36m\u250C\u2500\u2510\x1b[0m"},
      {"card top plain", kUnicode.cardTop(3, false), "\x1b[2m\u250C\u2500\u2510\x1b[0m"},
      {"card bottom highlighted", kAscii.cardBottom(3, true), "\x1b[36m+-+\x1b[0m"},
      {"card bottom plain", kAscii.cardBottom(3, false), "\x1b[2m+-+\x1b[0m"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.got, row.want) << row.name;
  }
}

// The copies grow 1, 2, 4 and so on, with a shorter last append. Width 70 reaches 64 glyphs and
// then adds 6, so a wrong last step would show as a cut or missing glyph.
TEST(Style, SeparatorRepeatsTheGlyphAtEveryWidth) {
  // Widths around the doublings of the repeated glyphs.
  for (int width = 1; width <= 70; ++width) {
    std::string unicode;
    // Built one glyph at a time, so that the expected text does not rest on the doubling it
    // checks.
    for (int i = 0; i < width; ++i) unicode += "\u2500";
    EXPECT_EQ(kUnicode.separator(width), unicode) << width;
    EXPECT_EQ(kAscii.separator(width), std::string(static_cast<std::size_t>(width), '-')) << width;
  }
}

TEST(Style, SanitizeText) {
  struct Row {
    const char* name;
    std::string text;
    std::string ascii;
    std::string unicode;
    // This default is a marker, not an expected text: it stands for the unicode column, and only
    // rows with flags give their own value.
    std::string letters = "as unicode";  // with FlagLetters
  };
  // Bytes that are not valid UTF-8 count singly, so the two bytes of the truncated sequence give
  // two "?", while a real U+FFFD is three valid bytes and is kept outside ASCII mode. The literal
  // of the stray byte is split because a hex escape would take the "2" after it as another digit.
  // Bidi controls become "?" in both modes, unlike the other marks of no column, which ASCII mode
  // drops.
  const Row rows[] = {
      {"plain", "web-01", "web-01", "web-01"},
      {"flag, blank and word", "\U0001F1E9\U0001F1EA Berlin", " Berlin",
       "\U0001F1E9\U0001F1EA Berlin", "DE Berlin"},
      {"first and last indicator", "\U0001F1E6\U0001F1FF", "", "\U0001F1E6\U0001F1FF", "AZ"},
      {"u with diaeresis", "M\u00FCller", "M?ller", "M\u00FCller"},
      {"cjk", "\u6771\u4EAC", "??", "\u6771\u4EAC"},
      {"line feed", "a\nb", "a b", "a b"},
      {"carriage return", "a\rb", "a b", "a b"},
      {"tab", "a\tb", "a?b", "a?b"},
      {"escape sequence", "\x1b[2Jx", "?[2Jx", "?[2Jx"},
      {"bell", "a\x07", "a?", "a?"},
      {"del", "a\x7f", "a?", "a?"},
      {"c1 csi encoded", "a\u009B2J", "a?2J", "a?2J"},
      {"c1 next line", "\u0085", "?", "?"},
      {"stray csi byte", "a\x9b" "2J", "a?2J", "a?2J"},
      {"invalid bytes one each", "\xff\xfe", "??", "??"},
      {"truncated sequence", "x\xe4\xb8", "x??", "x??"},
      {"replacement character itself", "\uFFFD", "?", "\uFFFD"},
      {"nbsp", "a\u00A0b", "a?b", "a\u00A0b"},
      {"emoji", "\U0001F600", "?", "\U0001F600"},
      {"bidi override and isolate", "a\u202Eb\u2067c\u2069", "a?b?c?", "a?b?c?"},
      {"bidi marks", "\u200Ex\u200F\u061C", "?x??", "?x??"},
      {"combining marks and joiners kept, in ASCII left out", "Zu\u0308rich\u200D\uFE0F",
       "Zurich", "Zu\u0308rich\u200D\uFE0F"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(kAscii.sanitizeText(row.text), row.ascii) << row.name;
    EXPECT_EQ(kUnicode.sanitizeText(row.text), row.unicode) << row.name;
    EXPECT_EQ(kAscii.text(row.text), row.ascii) << row.name;
    // Set explicitly, so that the letters are checked whatever the console reports.
    const Style letters{.FlagLetters = true};
    EXPECT_EQ(letters.sanitizeText(row.text), row.letters == "as unicode" ? row.unicode : row.letters)
        << row.name;
  }
}

TEST(Style, StatusWords) {
  EXPECT_EQ(kUnicode.coloredStatus(true), "\x1b[32m\u25CF ONLINE\x1b[0m");
  EXPECT_EQ(kUnicode.coloredStatus(false), "\x1b[31m\u25CF OFFLINE\x1b[0m");
  EXPECT_EQ(kAscii.coloredStatus(true), "\x1b[32m\u25CF ONLINE\x1b[0m");
  EXPECT_EQ(kAsciiPlain.coloredStatus(false), "\u25CF OFFLINE");

  // With ASCII set the pill loses its dot and its word turns to capitals, so the state can still
  // be read when colour is off as well.
  EXPECT_EQ(kUnicode.statusPill(true), "\x1b[32m\u25CF online\x1b[0m");
  EXPECT_EQ(kUnicode.statusPill(false), "\x1b[31m\u25CF offline\x1b[0m");
  EXPECT_EQ(kAscii.statusPill(true), "\x1b[32mONLINE\x1b[0m");
  EXPECT_EQ(kAscii.statusPill(false), "\x1b[31mOFFLINE\x1b[0m");
  EXPECT_EQ(kPlain.statusPill(true), "\u25CF online");
  EXPECT_EQ(kAsciiPlain.statusPill(false), "OFFLINE");
}

// The height alone sets the number of lines. A width of 0 or less empties each line but keeps the
// count, so a card still takes up its rows.
TEST(EmptyCard, IsBlankLines) {
  EXPECT_EQ(emptyCard(4, 2), (std::vector<std::string>{"    ", "    "}));
  EXPECT_EQ(emptyCard(0, 2), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(emptyCard(-1, 1), (std::vector<std::string>{""}));
  EXPECT_TRUE(emptyCard(3, 0).empty());
}

}  // namespace
}  // namespace tarn::tui::draw
