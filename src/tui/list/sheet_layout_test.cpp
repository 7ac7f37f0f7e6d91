/*
 * Compares the card view of the server list with exact expected text. A test takes a small fleet
 * from fleetApp, alters a status, name, selection or style, then checks one level of the drawing:
 * the grid, a single card, its content lines, a usage line or the whole body. Expected lines come
 * from top, bottom and inner, which draw the frame at a given column count. renderSheetBody also
 * writes app.scroll, so the scrolling tests check both the app afterwards and the lines returned.
 */
#include "tui/list/sheet_layout.hpp"

#include "tui/list/line_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/draw/cells_testing.hpp"
#include "tui/list/list_testing.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::list {

using namespace tui::draw;
using namespace tui::state;

namespace {

using listtest::pad;
using listtest::rep;

// The width counts terminal columns, corners included: top(40) is 38 dashes between two corners.
// The dash takes several bytes but one column, so it is repeated as a string, not as a char.
std::string top(int width) { return "┌" + rep("─", width - 2) + "┐"; }
std::string bottom(int width) { return "└" + rep("─", width - 2) + "┘"; }
std::string inner(const std::string& content, int width) {
  return "│" + pad(content, width - 2) + "│";
}

TEST(SheetGrid, ColumnSteps) {
  struct Case {
    int width;
    int columns;
    int cardWidth;
  };
  // A grid of n columns needs 42n - 2 columns, hence the steps at 82, 124 and 166. The rest is
  // shared out and rounded down: 123 gives (123 - 2) / 2 = 60 with one column left over, 165 gives
  // (165 - 4) / 3 = 53 with two left over. At 30 the single card shrinks below 40 instead of
  // overflowing.
  const std::vector<Case> cases{
      {30, 1, 30},  {40, 1, 40},  {81, 1, 81},  {82, 2, 40},  {123, 2, 60},
      {124, 3, 40}, {165, 3, 53}, {166, 4, 40}, {200, 4, 48},
  };
  for (const Case& c : cases) {
    const SheetGrid grid = sheetGrid(c.width);
    EXPECT_EQ(grid.columns, c.columns) << c.width;
    EXPECT_EQ(grid.cardWidth, c.cardWidth) << c.width;
  }
}

// Of the 58 columns inside the box, 3 go to the selection mark and 42 to the name, which leaves 13
// for the state word and its spacing. The bar has 12 cells here, so 12.5% is 1.5 cells, drawn as
// 2.
TEST(NodeCard, SelectedOnlineCardAt60Columns) {
  listtest::useUTC();
  const App app = listtest::fleetApp(2);
  const std::vector<std::string> want{
      top(60),
      inner(" > " + pad("DE n0", 42) + " ● online", 60),
      inner(" CPU   12.5% ●●··········  load 0.50 0.25 0.10", 60),
      inner(" RAM   25.0% ●●●·········  2.00 GiB/8.00 GiB", 60),
      inner(" DSK   50.0% ●●●●●●······  50.0 GiB/100 GiB", 60),
      inner(" NET  ↑ 1.50 KiB/s  ↓ 10.0 MiB/s", 60),
      inner(" FLOW ↑ 10.0 GiB  ↓ 15.0 GiB", 60),
      inner(" UP   3d 4h      EXP -", 60),
      bottom(60),
  };
  EXPECT_EQ(nodeCard(app, 0, 60, 9, app.snapshot.Nodes[0]), want);
}

// Inside the box there are 38 columns. The CPU line would need 42, so it keeps 37 and ends in an
// ellipsis. The name field shrinks to 22, which still leaves 13 columns for the state, and the
// bars drop to 8 cells.
TEST(NodeCard, FortyColumnsClipsTheLongLines) {
  listtest::useUTC();
  const App app = listtest::fleetApp(2);
  const std::vector<std::string> card = nodeCard(app, 1, 40, 9, app.snapshot.Nodes[1]);
  ASSERT_EQ(card.size(), 9u);
  EXPECT_EQ(card[1], inner("   " + pad("DE n1", 22) + " ● online", 40));
  EXPECT_EQ(card[2], "│ CPU   12.5% ●·······  load 0.50 0.25…│");
  EXPECT_EQ(card[3], "│ RAM   25.0% ●●······  2.00 GiB/8.00 …│");
  EXPECT_EQ(card[4], "│ DSK   50.0% ●●●●····  50.0 GiB/100 G…│");
}

TEST(NodeCard, NodeWithoutStatusIsOfflineAndUsesTheNodeTotals) {
  listtest::useUTC();
  App app = listtest::fleetApp(2);
  // With no status left, the card reads as offline with zero usage, and the 8 GiB and 100 GiB
  // totals can only come from the node record.
  app.snapshot.Status.erase("uuid-1");
  const std::vector<std::string> want{
      top(60),
      inner("   " + pad("DE n1", 42) + " ● offline", 60),
      inner(" CPU    0.0% ············  load 0.00 0.00 0.00", 60),
      inner(" RAM    0.0% ············  0 B/8.00 GiB", 60),
      inner(" DSK    0.0% ············  0 B/100 GiB", 60),
      inner(" NET  ↑ 0 B/s  ↓ 0 B/s", 60),
      inner(" FLOW ↑ 0 B  ↓ 0 B", 60),
      inner(" UP   0s         EXP -", 60),
      bottom(60),
  };
  EXPECT_EQ(nodeCard(app, 1, 60, 9, app.snapshot.Nodes[1]), want);
}

TEST(NodeCard, ColourMarking) {
  listtest::useUTC();
  App app = listtest::fleetApp(2);
  app.style.NoColor = false;
  // The status stays, merely marked offline, so the card keeps its last figures, such as the
  // uptime checked below; an erased status would show zeros.
  app.snapshot.Status["uuid-1"].Online = false;

  const std::vector<std::string> selected = nodeCard(app, 0, 40, 9, app.snapshot.Nodes[0]);
  EXPECT_EQ(selected[0], "\x1b[36m" + top(40) + "\x1b[0m");
  // The reset that ends the green also ends the bold, so bold is opened again after the state
  // word. Without that, the padding and the right border would lose it. Escape sequences take no
  // columns: the line is still 40 wide.
  EXPECT_EQ(selected[1],
            "\x1b[1m│ > " + pad("DE n0", 22) + " \x1b[32m● online\x1b[0m\x1b[1m    │\x1b[0m");
  // Clipping keeps the bar's colour and closes the styling at the cut.
  EXPECT_EQ(selected[2], "│ CPU   12.5% \x1b[36m●·······\x1b[0m  load 0.50 0.25…\x1b[0m│");
  EXPECT_EQ(selected[8], "\x1b[36m" + bottom(40) + "\x1b[0m");

  const std::vector<std::string> offline = nodeCard(app, 1, 40, 9, app.snapshot.Nodes[1]);
  EXPECT_EQ(offline[0], "\x1b[2m" + top(40) + "\x1b[0m");
  EXPECT_EQ(offline[1],
            "\x1b[2m│   " + pad("DE n1", 22) + " \x1b[31m● offline\x1b[0m\x1b[2m   │\x1b[0m");
  EXPECT_EQ(offline[7], "\x1b[2m" + inner(" UP   3d 4h      EXP -", 40) + "\x1b[0m");
  EXPECT_EQ(offline[8], "\x1b[2m" + bottom(40) + "\x1b[0m");
}

// What the terminal shows of a card in colour: every cell of a down server's
// card is dim, its bars and its state word included, and the first line of
// the selected card is bold from border to border.
TEST(NodeCard, CardLinesHoldTheirAttributesToTheBorder) {
  listtest::useUTC();
  App app = listtest::fleetApp(2);
  app.style.NoColor = false;
  app.snapshot.Status["uuid-1"].Online = false;
  // High enough to turn the bar red, and 95% of 8 cells is 7.6, drawn as 8, so the colour covers
  // the full bar.
  app.snapshot.Status["uuid-1"].CPU = 95;

  const std::vector<std::string> offline = nodeCard(app, 1, 40, 9, app.snapshot.Nodes[1]);
  for (std::size_t i = 0; i < offline.size(); ++i) {
    const auto cells = testing::paintLine(offline[i]);
    ASSERT_EQ(cells.size(), 40u) << i;
    EXPECT_EQ(testing::attributeMask(cells, &testing::Cell::dim), std::string(40, 'x')) << i;
  }
  const auto state = testing::paintLine(offline[1]);
  // The state starts at column 27: border 1, mark 3, name 22, space 1. Its 9 red cells leave three
  // spaces and the border.
  EXPECT_EQ(testing::colourMask(state), std::string(27, '.') + "rrrrrrrrr" + "....");
  const auto cpu = testing::paintLine(offline[2]);
  EXPECT_EQ(testing::cellText(cpu), "│ CPU   95.0% ●●●●●●●●  load 0.50 0.25…│");
  // The bar starts at column 14, after the border and the 13 columns of label and percentage. The
  // 18 cells behind it must be uncoloured, which shows that the red ends with the bar.
  EXPECT_EQ(testing::colourMask(cpu), std::string(14, '.') + "rrrrrrrr" + std::string(18, '.'));

  const auto title = testing::paintLine(nodeCard(app, 0, 40, 9, app.snapshot.Nodes[0])[1]);
  ASSERT_EQ(title.size(), 40u);
  EXPECT_EQ(testing::attributeMask(title, &testing::Cell::bold), std::string(40, 'x'));
  EXPECT_EQ(testing::colourMask(title), std::string(27, '.') + "gggggggg" + ".....");
}

// ASCII style swaps the frame, bar and arrows for plain characters, writes the state in capitals
// and drops the region before the name. The name field stays 42 columns wide.
TEST(NodeCard, AsciiCard) {
  listtest::useUTC();
  App app = listtest::fleetApp(1);
  app.style.ASCII = true;
  const std::vector<std::string> card = nodeCard(app, 0, 60, 9, app.snapshot.Nodes[0]);
  EXPECT_EQ(card[0], "+" + std::string(58, '-') + "+");
  EXPECT_EQ(card[1], "|" + pad(" > " + pad("n0", 42) + " ONLINE", 58) + "|");
  EXPECT_EQ(card[2], "|" + pad(" CPU   12.5% ==..........  load 0.50 0.25 0.10", 58) + "|");
  EXPECT_EQ(card[5], "|" + pad(" NET  up 1.50 KiB/s  down 10.0 MiB/s", 58) + "|");
  EXPECT_EQ(card[8], "+" + std::string(58, '-') + "+");
}

TEST(NodeCard, Expiry) {
  listtest::useUTC();
  struct Case {
    const char* name;
    double price;
    bool expires;
    int days;
    std::string want;
  };
  // The first case has both a negative price and a date in the past: the price wins, so it reads
  // free and not expired.
  const std::vector<Case> cases{
      {"negative price is free", -1, true, -3, " UP   3d 4h      EXP free"},
      {"no date", 5, false, 0, " UP   3d 4h      EXP -"},
      {"three days from the frame time", 5, true, 3, " UP   3d 4h      EXP 3d"},
      {"past", 5, true, -1, " UP   3d 4h      EXP expired"},
  };
  for (const Case& c : cases) {
    App app = listtest::fleetApp(1);
    komari::Node& n = app.snapshot.Nodes.edit()[0];
    n.Price = c.price;
    if (c.expires) {
      n.ExpiredAt.valid = true;
      // Days are counted from the app's frame time, not from the clock, so the result does not
      // depend on when the test runs.
      n.ExpiredAt.time.instant = app.frameTime + std::chrono::days{c.days};
    }
    EXPECT_EQ(nodeCard(app, 0, 60, 9, n)[7], inner(c.want, 60)) << c.name;
  }
}

// A height of 2 is raised to 5: two borders and three content lines. Content is cut from the end,
// so title, CPU and RAM stay and the bottom border still closes the box.
TEST(NodeCard, ShortCardKeepsFiveLines) {
  listtest::useUTC();
  const App app = listtest::fleetApp(1);
  const std::vector<std::string> card = nodeCard(app, 0, 60, 2, app.snapshot.Nodes[0]);
  ASSERT_EQ(card.size(), 5u);
  EXPECT_EQ(card[3], inner(" RAM   25.0% ●●●·········  2.00 GiB/8.00 GiB", 60));
  EXPECT_EQ(card[4], bottom(60));
}

TEST(OverviewCard, GroupingLineOnlyForTallCards) {
  listtest::useUTC();
  const App app = listtest::fleetApp(1);
  const komari::Node& n = app.snapshot.Nodes[0];
  const komari::Status& s = app.snapshot.Status.at("uuid-0");
  EXPECT_EQ(overviewCard(app, 0, 58, 7, n, s).size(), 7u);
  // Nine lines are asked for but only eight exist. The result is not filled up with blanks, so a
  // caller must not count on getting `count` lines.
  const std::vector<std::string> tall = overviewCard(app, 0, 58, 9, n, s);
  ASSERT_EQ(tall.size(), 8u);
  EXPECT_EQ(tall[7], " OS   Debian 12  TAG prod web;eu");
  EXPECT_TRUE(overviewCard(app, 0, 58, 0, n, s).empty());
}

// The bar grows with the width from 6 cells at 30 columns to 10 at 40, and has 12 at 80. Half of 6
// fills 3 cells.
TEST(MetricLine, BarWidthFollowsTheCard) {
  App app;
  app.style = Style{true, true};
  EXPECT_EQ(metricLine(app, "RAM", "x", 30, 50), " RAM   50.0% ===...  x");
  EXPECT_EQ(metricLine(app, "RAM", "x", 40, 50), " RAM   50.0% =====.....  x");
  EXPECT_EQ(metricLine(app, "DSK", "y", 80, 100), " DSK  100.0% ============  y");
}

TEST(RenderSheetBody, TwoColumnsWithEmptySlot) {
  listtest::useUTC();
  App app = listtest::fleetApp(5);
  app.selected = 4;
  const std::vector<std::string> body = renderSheetBody(app, 82, 20);
  ASSERT_EQ(body.size(), 20u);
  // Five nodes in two columns make three rows, and 20 lines hold two rows of 9-line cards. Node 4
  // sits in row 2, so the first row shown becomes 1.
  EXPECT_EQ(app.scroll, 1);
  // Row 1 (nodes 2 and 3), then row 2 with node 4 and a blank slot.
  EXPECT_EQ(body[0], top(40) + "  " + top(40));
  EXPECT_EQ(body[1], inner("   " + pad("DE n2", 22) + " ● online", 40) + "  " +
                         inner("   " + pad("DE n3", 22) + " ● online", 40));
  // The blank slot is as wide as the 2-column gap plus a 40-column card, so the line still fills
  // the body.
  EXPECT_EQ(body[9], top(40) + std::string(42, ' '));
  EXPECT_EQ(body[10], inner(" > " + pad("DE n4", 22) + " ● online", 40) + std::string(42, ' '));
  EXPECT_EQ(body[17], bottom(40) + std::string(42, ' '));
  EXPECT_EQ(body[18], std::string(82, ' '));
  EXPECT_EQ(body[19], std::string(82, ' '));
}

TEST(RenderSheetBody, WidthSteps) {
  listtest::useUTC();
  struct Case {
    int width;
    std::string firstLine;
  };
  const std::vector<Case> cases{
      {81, top(81)},
      {82, top(40) + "  " + top(40)},
      {123, top(60) + "  " + top(60) + " "},
      {124, top(40) + "  " + top(40) + "  " + top(40)},
  };
  for (const Case& c : cases) {
    App app = listtest::fleetApp(5);
    const std::vector<std::string> body = renderSheetBody(app, c.width, 9);
    ASSERT_EQ(body.size(), 9u);
    EXPECT_EQ(body[0], c.firstLine) << c.width;
  }
}

// Unlike nodeCard, which shortens a card and keeps its bottom border, the body simply cuts the
// 9-line card after its fifth line. A height of zero or less gives no lines.
TEST(RenderSheetBody, ShortBodyCutsTheRow) {
  listtest::useUTC();
  App app = listtest::fleetApp(3);
  const std::vector<std::string> body = renderSheetBody(app, 81, 5);
  ASSERT_EQ(body.size(), 5u);
  EXPECT_EQ(body[0], top(81));
  EXPECT_EQ(body[4], inner(" DSK   50.0% ●●●●●●······  50.0 GiB/100 GiB", 81));
  EXPECT_TRUE(renderSheetBody(app, 81, 0).empty());
  EXPECT_TRUE(renderSheetBody(app, 81, -2).empty());
}

TEST(RenderSheetBody, Scrolling) {
  listtest::useUTC();
  // Ten nodes in two columns: five rows of cards, two of them visible.
  struct Case {
    const char* name;
    int scroll;
    int selected;
    int wantScroll;
    std::string firstName;
  };
  // The largest valid scroll is 5 - 2 = 3. Node 7 is in row 3, so scroll 2 is the least that shows
  // it. The extreme values must be brought into range before any arithmetic such as scroll plus
  // visible rows, which would overflow an int.
  const std::vector<Case> cases{
      {"selection below scrolls it to the last visible row", 0, 7, 2, "DE n4"},
      {"selection above scrolls it to the first row", 3, 1, 0, "DE n0"},
      {"visible selection keeps the scroll", 2, 5, 2, "DE n4"},
      {"scroll past the last page is pulled back", 4, 9, 3, "DE n6"},
      {"negative scroll", -3, 0, 0, "DE n0"},
      {"huge scroll left by another body", 2147483647, 2, 1, "DE n2"},
      {"hugely negative scroll", -2147483647 - 1, 9, 3, "DE n6"},
  };
  for (const Case& c : cases) {
    App app = listtest::fleetApp(10);
    app.scroll = c.scroll;
    app.selected = c.selected;
    const std::vector<std::string> body = renderSheetBody(app, 82, 20);
    EXPECT_EQ(app.scroll, c.wantScroll) << c.name;
    EXPECT_NE(body[1].find(c.firstName), std::string::npos) << c.name << ": " << body[1];
    EXPECT_EQ(app.selected, c.selected) << c.name;
  }
}

TEST(RenderSheetBody, ShrunkListKeepsTheLastRowAtTheBottom) {
  listtest::useUTC();
  App app = listtest::fleetApp(10);
  app.selected = 9;
  renderSheetBody(app, 82, 20);
  EXPECT_EQ(app.scroll, 3);
  // A refresh returns six nodes; the loop clamps the selection to the last.
  app.snapshot.Nodes.edit().resize(6);
  app.selected = 5;
  const std::vector<std::string> body = renderSheetBody(app, 82, 20);
  EXPECT_EQ(app.scroll, 1);
  EXPECT_NE(body[1].find("DE n2"), std::string::npos) << body[1];
  EXPECT_NE(body[10].find("> DE n5"), std::string::npos) << body[10];
}

TEST(RenderSheetBody, EmptyFleetNotices) {
  struct Case {
    const char* name;
    bool loading;
    std::string notice;
  };
  const std::vector<Case> cases{
      {"first fetch under way", true, "Loading nodes..."},
      {"server returned no nodes", false, "No nodes returned by Komari."},
  };
  for (const Case& c : cases) {
    App app = listtest::fleetApp(0);
    app.loading = c.loading;
    // A scroll left over from a longer list must not push the notice off the first line.
    app.scroll = 4;
    const std::vector<std::string> body = renderSheetBody(app, 50, 3);
    const std::vector<std::string> want{pad(c.notice, 50), std::string(50, ' '),
                                        std::string(50, ' ')};
    EXPECT_EQ(body, want) << c.name;
  }
}

TEST(RenderSheetBody, ServerTextsCannotReachTheTerminal) {
  listtest::useUTC();
  App app = listtest::fleetApp(1);
  // With colour on, escape bytes are legitimate in the output, so the checks look for the
  // particular sequences in the texts rather than for any escape.
  app.style.NoColor = false;
  // The literal is split because a hex escape takes in every hex digit that follows: joined, the 2
  // would become part of the \x9b escape. The region below is split for the same reason.
  app.snapshot.Nodes.edit()[0].Name =
      "evil\x1b]0;title\x07\x1b[2J\x9b"
      "2J";
  app.snapshot.Nodes.edit()[0].Region =
      "\xc2\x9b"
      "31m";
  for (const std::string& line : renderSheetBody(app, 81, 9)) {
    EXPECT_EQ(line.find("\x1b]"), std::string::npos) << line;
    EXPECT_EQ(line.find("\x1b[2J"), std::string::npos) << line;
    EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
    // Neither the encoded C1 introducer nor a stray 0x9b byte survives.
    EXPECT_EQ(line.find('\x9b'), std::string::npos) << line;
  }
}

TEST(RenderSheetBody, NoColorWritesNoEscapeSequence) {
  listtest::useUTC();
  App app = listtest::fleetApp(5);
  // A missing status, a high CPU figure and a selected card each bring styling in colour mode. The
  // widths give one, two and three columns.
  app.snapshot.Status.erase("uuid-3");
  app.snapshot.Status["uuid-1"].CPU = 95;
  app.selected = 1;
  for (int width : {40, 82, 124}) {
    for (const std::string& line : renderSheetBody(app, width, 30)) {
      EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
  }
}

TEST(RenderSheetBody, RowsAreFittedInColour) {
  listtest::useUTC();
  App app = listtest::fleetApp(3);
  app.style.NoColor = false;
  app.snapshot.Status["uuid-1"].Online = false;
  // Each of the CJK letters takes two columns, so bytes, letters and columns all differ. At 81
  // columns only nodes 0 and 1 fit the 20 lines; this name is drawn from 82 up.
  app.snapshot.Nodes.edit()[2].Name = "数据库-with-a-name-longer-than-the-card-is-wide";
  for (int width : {81, 82, 123, 124, 200}) {
    for (const std::string& line : renderSheetBody(app, width, 20)) {
      EXPECT_EQ(displayWidth(line), width) << line;
      // Fitting a finished line again must change nothing, so it needs neither cutting nor
      // padding.
      EXPECT_EQ(fitLine(line, width), line) << line;
    }
  }
}

// Names of Latin, CJK and flag-emoji letters: the pill after the name, and
// the figures after it in the table, start in the same column for all.
TEST(WideNames, ColumnsLineUp) {
  const char* const names[] = {"alpha-node", "数据库服务器", "🇯🇵 tokyo", "Zürich ⚡"};
  App app = listtest::fleetApp(1);
  app.style = Style{false, true};
  // find gives a byte offset, which differs between these names even when the columns agree, so
  // the text before the match is measured in columns. -1 means not found.
  const auto columnOf = [](const std::string& row, std::string_view text) {
    const std::size_t at = row.find(text);
    return at == std::string::npos ? -1 : displayWidth(row.substr(0, at));
  };
  std::vector<int> pills, figures, widths;
  for (const char* name : names) {
    app.snapshot.Nodes.edit()[0].Name = name;
    const std::vector<std::string> card = nodeCard(app, 0, 60, 9, app.snapshot.Nodes[0]);
    pills.push_back(columnOf(card[1], "online"));
    widths.push_back(displayWidth(card[1]));
    const std::string row = lineTableRow(app, 0, 120, app.snapshot.Nodes[0]);
    figures.push_back(columnOf(row, "12.5%"));
    widths.push_back(displayWidth(row));
  }
  for (std::size_t i = 1; i < std::size(names); ++i) {
    EXPECT_EQ(pills[i], pills[0]) << names[i];
    EXPECT_EQ(figures[i], figures[0]) << names[i];
  }
  // If the text were missing from every row, all entries would be -1 and the comparisons above
  // would still hold; these two checks rule that out.
  EXPECT_GT(pills[0], 0);
  EXPECT_GT(figures[0], 0);
  // Widths were pushed in pairs, card then table row, so even entries are 60 and odd ones 120.
  for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_EQ(widths[i], i % 2 == 0 ? 60 : 120) << i;
}

}  // namespace
}  // namespace tarn::tui::list
