/*
 * Tests the help card in two halves: helpCard's size, borders and clipping, and overlayCard's
 * placing of a card over a body. The helpCard tests use the real key tables, so rewording those
 * lines can change the expected cards. The overlay tests use small hand-made cards, and the last
 * one compares painted cells instead of bytes, because the same look can be written with different
 * escape sequences.
 */
#include "tui/help_card.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/draw/cells_testing.hpp"

namespace tarn::tui {
namespace {

using draw::Style;

TEST(HelpCard, ClippedToASmallBody) {
  // 30 columns by 5 lines: three key lines fit, each cut to the 28 inside.
  const Card card = helpCard(Style{false, true}, state::Layer::detail, 30, 5);
  // The longest detail line would ask for 60 columns, so the limit of 30 decides.
  EXPECT_EQ(card.width, 30);
  EXPECT_EQ(card.lines, (std::vector<std::string>{
                            "┌ Keys ──────────────────────┐",
                            "│  Esc, b, q          return…│",
                            "│  h/l, 1-5, Tab      switch…│",
                            "│  [, ]               switch…│",
                            "└────────────────────────────┘",
                        }));
}

TEST(HelpCard, AsciiBoxes) {
  // Height 3 leaves a single key line between the borders, and 24 columns leave 22 inside.
  const Card card = helpCard(Style{true, true}, state::Layer::list, 24, 3);
  EXPECT_EQ(card.lines, (std::vector<std::string>{
                            "+ Keys ----------------+",
                            "|  Up/k, Down/j       …|",
                            "+----------------------+",
                        }));
  EXPECT_EQ(card.width, 24);
}

TEST(HelpCard, WholeCardWhenItFitsInColour) {
  const Card card = helpCard(Style{false, false}, state::Layer::detail, 200, 40);
  // Both borders, the eight detail-layer lines, one blank column after the
  // longest.
  ASSERT_EQ(card.lines.size(), 10U);
  // The longest line, the one for the mouse, has 57 columns; two sides and one blank make 60. The
  // title rule below is then 58 - 6 = 52 long.
  EXPECT_EQ(card.width, 60);
  EXPECT_EQ(
      card.lines.front(), "\x1b[36m┌ Keys " + [] {
        std::string s;
        for (int i = 0; i < 52; ++i) s += "─";
        return s;
      }() + "┐\x1b[0m");
  // Index 8 is the last key line, as index 0 is the title. Its sides carry no colour, unlike the
  // top border.
  EXPECT_EQ(card.lines[8], "│  mouse              click a tab, wheel scrolls (--mouse) │");
}

TEST(OverlayCard, CentredOverTheBodyWithAOneColumnMargin) {
  std::vector<std::string> body(7, std::string(20, '.'));
  Card card;
  card.width = 6;
  card.lines = {"+----+", "|ab  |", "+----+"};
  // The card starts at row (7 - 3) / 2 = 2 and column (20 - 6) / 2 = 7, which puts the blank
  // margins in columns 6 and 13.
  overlayCard(body, card, 20);
  EXPECT_EQ(body, (std::vector<std::string>{
                      std::string(20, '.'),
                      std::string(20, '.'),
                      "...... +----+ ......",
                      "...... |ab  | ......",
                      "...... +----+ ......",
                      std::string(20, '.'),
                      std::string(20, '.'),
                  }));
}

TEST(OverlayCard, EdgesOfTheCard) {
  struct Case {
    const char* name;
    std::string row;
    int width;
    std::string want;
  };
  // At width 7 the halved spare column rounds down to 0, so the card starts at the left edge and
  // the margin falls on the right.
  const Case cases[] = {
      // The card takes columns 7 to 12, the margins 6 and 13.
      {"wide characters cut by the margins leave blanks", ".....\u4E2D......\u4E2D.....", 20,
       ".....  [**]    ....."},
      {"wide characters beside the margins stay whole", "....\u4E2D........\u4E2D....", 20,
       "....\u4E2D [**]   \u4E2D...."},
      {"no margin where the card fills the width", "......", 6, "[**]  "},
      {"a card one column narrower has a margin on the right", ".......", 7, "[**]   "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> body{c.row};
    Card card;
    card.width = c.width == 20 ? 6 : c.width == 6 ? 6 : 6;
    // The two trailing blanks belong to the card, and they cover the body like any other cell.
    card.lines = {"[**]  "};
    overlayCard(body, card, c.width);
    EXPECT_EQ(body[0], c.want) << c.name;
  }
}

// In a real body the rows beside the card keep their attributes: a dimmed
// offline row stays dim to the left of the card and again to its right.
TEST(OverlayCard, RowsKeepTheirAttributesBesideTheCard) {
  const Style colour{false, false};
  // The red star resets its colour inside the dimmed text, so this row also shows that the dimming
  // goes on after it.
  std::vector<std::string> body{colour.dim("   " + colour.red("*") + std::string(16, 'x')),
                                colour.inverse(std::string(20, 'y'))};
  Card card;
  card.width = 4;
  card.lines = {colour.cyan("+--+"), "|ab|"};
  // The card takes columns 8 to 11 and the margins 7 and 12, hence the six plain cells in the
  // middle of the masks below.
  overlayCard(body, card, 20);

  const auto offline = testing::paintLine(body[0]);
  EXPECT_EQ(testing::cellText(offline), "   *xxx +--+ xxxxxxx");
  EXPECT_EQ(testing::attributeMask(offline, &testing::Cell::dim), "xxxxxxx......xxxxxxx");
  EXPECT_EQ(testing::colourMask(offline), "...r....cccc........");

  // The same for a selected row: the inverse look must stop under the card and its margins and
  // resume after them.
  const auto selected = testing::paintLine(body[1]);
  EXPECT_EQ(testing::cellText(selected), "yyyyyyy |ab| yyyyyyy");
  EXPECT_EQ(testing::attributeMask(selected, &testing::Cell::inverse), "xxxxxxx......xxxxxxx");
}

}  // namespace
}  // namespace tarn::tui
