/*
 * These tests check the geometry of the detail cards: how many columns a width allows, how cards
 * are joined into rows, and what a single card shows. Small helpers build the expected borders and
 * box lines independently of the drawing code, so whole lines can be compared. Where content has
 * wide characters or escape codes, display width is checked instead of byte length. The grid tests
 * also compare a slice of rows with the same lines of the full grid.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/detail/section.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;

namespace {

using Lines = std::vector<std::string>;

// The string constructor with a count repeats a single char, while a box character takes several
// bytes in UTF-8.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string top(int w) { return "┌" + repeat("─", w - 2) + "┐"; }
std::string bottom(int w) { return "└" + repeat("─", w - 2) + "┘"; }
// Pads by display width, not bytes. The text must fit in w - 2 columns: a negative count would
// become a huge size.
std::string inner(const std::string& text, int w) {
  return "│" + text + std::string(static_cast<std::size_t>(w - 2 - displayWidth(text)), ' ') +
         "│";
}

DetailSection section(std::string title, Lines lines) {
  return DetailSection{std::move(title), std::move(lines), {}};
}

const Style kPlain{false, true};

TEST(DetailGridShape, ColumnsAndCardWidth) {
  struct Row {
    int width;
    int wanted;
    int columns;
    int cardWidth;
  };
  // The rows sit on the limits: 86 columns just allow two cards of 42 and 85 do not, 97 rounds
  // down to 47, a wish for 0 columns counts as 1, and three columns at 140 give (140 - 4) / 3 =
  // 45.
  const Row rows[] = {
      {95, 1, 1, 95}, {96, 2, 2, 47}, {97, 2, 2, 47}, {86, 2, 2, 42},
      {85, 2, 1, 85}, {200, 2, 2, 99}, {40, 0, 1, 40}, {140, 3, 3, 45},
  };
  for (const Row& r : rows) {
    const GridShape s = detailGridShape(r.width, r.wanted);
    EXPECT_EQ(s.columns, r.columns) << r.width << "/" << r.wanted;
    EXPECT_EQ(s.cardWidth, r.cardWidth) << r.width << "/" << r.wanted;
  }
}

TEST(DetailSectionGrid, OneColumnBelow96AndTwoFrom96) {
  const std::vector<DetailSection> sections{section("Health", {" a"}), section("Network", {" b"})};
  // 95 columns: one full-width column, one card per row.
  const Lines one = detailSectionGrid(kPlain, sections, 95, 1);
  ASSERT_EQ(one.size(), 14u);
  EXPECT_EQ(one[0], top(95));
  EXPECT_EQ(one[1], inner(" Health", 95));
  EXPECT_EQ(one[2], inner(" a", 95));
  EXPECT_EQ(one[3], inner("", 95));
  EXPECT_EQ(one[6], bottom(95));
  EXPECT_EQ(one[8], inner(" Network", 95));

  for (int width : {96, 97}) {
    const Lines two = detailSectionGrid(kPlain, sections, width, 2);
    ASSERT_EQ(two.size(), 7u) << width;
    // Two cards of 47 with two blanks between them; a remainder column stays blank.
    const std::string pad(static_cast<std::size_t>(width - 96), ' ');
    EXPECT_EQ(two[0], top(47) + "  " + top(47) + pad) << width;
    EXPECT_EQ(two[1], inner(" Health", 47) + "  " + inner(" Network", 47) + pad) << width;
    EXPECT_EQ(two[2], inner(" a", 47) + "  " + inner(" b", 47) + pad) << width;
    EXPECT_EQ(two[6], bottom(47) + "  " + bottom(47) + pad) << width;
  }
}

TEST(DetailSectionGrid, FiveSectionsLeaveTheLastRightCardBlank) {
  std::vector<DetailSection> sections;
  for (const char* t : {"A", "B", "C", "D", "E"}) sections.push_back(section(t, {" x"}));
  const Lines grid = detailSectionGrid(kPlain, sections, 100, 2);
  ASSERT_EQ(grid.size(), 21u);
  const std::string blank(49, ' ');
  for (std::size_t k = 14; k < 21; ++k) {
    // Cutting by bytes works here because the blank card at the end of the line consists of plain
    // spaces.
    EXPECT_EQ(grid[k].substr(grid[k].size() - 49), blank) << k;
    EXPECT_EQ(displayWidth(grid[k]), 100) << k;
  }
  EXPECT_EQ(grid[15], inner(" E", 49) + "  " + blank);
}

TEST(DetailSectionGrid, EveryLineIsExactlyTheWidth) {
  AxisChart chart;
  chart.Values = {3, 1, 4, 1, 5, 9, 2, 6};
  std::vector<DetailSection> sections{section("Wide 東京 title", {" 東京東京東京東京東京東京东京"}),
                                      section("B", {}), section("C", {" c"})};
  // With the chart set, the middle section covers a drawn chart as well as the two text cards.
  sections[1].Chart = chart;
  for (const Style& style : {kPlain, Style{false, false}, Style{true, false}}) {
    // Widths 1 to 3 go through fitLine and those from 4 on through the plain join; 95 and 96 lie
    // on either side of the change to two columns.
    for (int width : {1, 2, 3, 4, 5, 6, 41, 86, 95, 96, 97, 150}) {
      const Lines grid = detailSectionGrid(style, sections, width, width < 96 ? 1 : 2);
      for (const std::string& line : grid) {
        EXPECT_EQ(displayWidth(line), width) << width << ": " << line;
      }
    }
  }
}

TEST(DetailSectionGrid, RowsAreSlicesOfTheWholeGrid) {
  std::vector<DetailSection> sections;
  for (const char* t : {"A", "B", "C", "D", "E"}) sections.push_back(section(t, {" x"}));
  const Lines all = detailSectionGrid(kPlain, sections, 100, 2);
  ASSERT_EQ(detailGridRows(sections.size(), 100, 2), 3);
  ASSERT_EQ(detailGridRows(sections.size(), 95, 1), 5);
  EXPECT_EQ(detailGridRows(0, 100, 2), 0);
  struct Row {
    int first;
    int count;
    std::size_t from;
    std::size_t to;
  };
  // From and to are line numbers, seven per row of cards. A count past the end is cut, a first row
  // of 3 gives nothing, and -1 starts at row 0.
  const Row rows[] = {{0, 3, 0, 21}, {1, 1, 7, 14}, {1, 5, 7, 21}, {2, 1, 14, 21},
                      {3, 1, 21, 21}, {-1, 2, 0, 14}, {0, 0, 0, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(detailSectionGridRows(kPlain, sections, 100, 2, r.first, r.count),
              Lines(all.begin() + static_cast<long>(r.from), all.begin() + static_cast<long>(r.to)))
        << r.first << "+" << r.count;
  }
}

TEST(DetailSectionCard, ShowsTheFirstFourLinesOnly) {
  const Lines card = detailSectionCard(kPlain, "Loss", {" 1", " 2", " 3", " 4", " 5"}, nullptr,
                                       30, 7);
  EXPECT_EQ(card, (Lines{top(30), inner(" Loss", 30), inner(" 1", 30), inner(" 2", 30),
                         inner(" 3", 30), inner(" 4", 30), bottom(30)}));
}

TEST(DetailSectionCard, HeightIsAtLeastFour) {
  // A height of 1 is raised to 4, which leaves one body row, so the second line is hidden.
  const Lines card = detailSectionCard(kPlain, "T", {" a", " b"}, nullptr, 10, 1);
  EXPECT_EQ(card, (Lines{top(10), inner(" T", 10), inner(" a", 10), bottom(10)}));
}

TEST(DetailSectionCard, ColouredTitleAndDimBorders) {
  const Style colour{false, false};
  const Lines card = detailSectionCard(colour, "Net", {}, nullptr, 12, 4);
  ASSERT_EQ(card.size(), 4u);
  EXPECT_EQ(card[0], "\x1b[2m" + top(12) + "\x1b[0m");
  // Escape codes take no columns: the leading space, "Net" and six blanks fill the ten columns
  // between the borders.
  EXPECT_EQ(card[1], "│ \x1b[1mNet\x1b[0m      │");
  EXPECT_EQ(card[3], "\x1b[2m" + bottom(12) + "\x1b[0m");
}

TEST(DetailSectionCard, DrawsTheChartInsteadOfTheLines) {
  AxisChart chart;
  chart.Values = {0, 50, 100};
  chart.From = "07-17 01:00";
  chart.To = "07-17 02:00";
  chart.Unit = "%";
  // Height 7 leaves four body rows, here three for the plot and one for the axis. The line passed
  // in must not appear.
  const Lines card = detailSectionCard(kPlain, "CPU Chart", {" ignored"}, &chart, 47, 7);
  // Labels five wide; three points; the time range stands on the x-axis.
  EXPECT_EQ(card, (Lines{top(47), inner(" CPU Chart", 47), inner("100% │  •", 47),
                         inner("50.0%│ • ", 47), inner("0.00%│•──", 47),
                         inner("     └07-17 01:00 -> 07-17 02:00", 47), bottom(47)}));
}

TEST(DetailSectionCard, ChartInALowCardUsesTheCompactForm) {
  AxisChart chart;
  chart.Values = {1, 2};
  chart.From = "a";
  chart.To = "b";
  // Height 5 leaves two body rows, used for a sparkline and the time range without axis labels.
  const Lines card = detailSectionCard(kPlain, "C", {}, &chart, 30, 5);
  ASSERT_EQ(card.size(), 5u);
  EXPECT_EQ(card[2], inner(" ▁█", 30));
  EXPECT_EQ(card[3], inner(" a -> b", 30));
}

}  // namespace
}  // namespace tarn::tui::detail
