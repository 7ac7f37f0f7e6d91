#include "tui/help_card.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::tui {
namespace {

using draw::Style;

TEST(HelpCard, ClippedToASmallBody) {
  // 30 columns by 5 lines: three key lines fit, each cut to the 28 inside.
  const Card card = helpCard(Style{false, true}, true, 30, 5);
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
  const Card card = helpCard(Style{true, true}, false, 24, 3);
  EXPECT_EQ(card.lines, (std::vector<std::string>{
                            "+ Keys ----------------+",
                            "|  Up/k, Down/j       …|",
                            "+----------------------+",
                        }));
  EXPECT_EQ(card.width, 24);
}

TEST(HelpCard, WholeCardWhenItFitsInColour) {
  const Card card = helpCard(Style{false, false}, true, 200, 40);
  // Both borders, the eight detail-layer lines, one blank column after the
  // longest.
  ASSERT_EQ(card.lines.size(), 10U);
  EXPECT_EQ(card.width, 60);
  EXPECT_EQ(
      card.lines.front(), "\x1b[36m┌ Keys " + [] {
        std::string s;
        for (int i = 0; i < 52; ++i) s += "─";
        return s;
      }() + "┐\x1b[0m");
  EXPECT_EQ(card.lines[8], "│  mouse              click a tab, wheel scrolls (--mouse) │");
}

TEST(OverlayCard, CentredOverTheBody) {
  std::vector<std::string> body(7, std::string(20, '.'));
  Card card;
  card.width = 6;
  card.lines = {"+----+", "|ab  |", "+----+"};
  overlayCard(body, card, 20);
  EXPECT_EQ(body, (std::vector<std::string>{
                      std::string(20, '.'),
                      std::string(20, '.'),
                      "       +----+       ",
                      "       |ab  |       ",
                      "       +----+       ",
                      std::string(20, '.'),
                      std::string(20, '.'),
                  }));
}

}  // namespace
}  // namespace tarn::tui
