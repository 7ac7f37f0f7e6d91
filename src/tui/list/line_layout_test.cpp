/*
 * Compares the table form of the server list with exact strings. The LineTable tests call the
 * heading and row builders directly, so column steps, markers, colours and clipping are checked
 * without a layout pass. The AdjustScroll test drives the scroll arithmetic alone. The
 * RenderLineBody tests go through renderLineBody, where layoutLine may change app.selected and
 * app.scroll before drawLine reads them, so they look at the App as well as the lines. The apps
 * come from listtest::fleetApp, whose fixed figures and colourless style are what the expected
 * strings spell out; tests that need colour or ascii change app.style first.
 */
#include "tui/list/line_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/draw/cells_testing.hpp"
#include "tui/list/list_testing.hpp"

namespace tarn::tui::list {

using namespace tui::draw;
using namespace tui::state;

namespace {

using listtest::pad;
using listtest::rep;

// Header and selected row of the first node at the widths where a column
// appears; the rest of each line is blank up to the width.
TEST(LineTable, ColumnSteps) {
  listtest::useUTC();
  struct Case {
    int width;
    std::string header;
    std::string row;
  };
  const std::string node24 = pad("NODE", 24);
  const std::string n0_24 = pad("DE n0", 24);
  const std::string n0_28 = pad("DE n0", 28);
  // The first two cases sit on either side of the DISK step: the text takes 47 columns at width 71
  // and 55 at 72, and the remainder is padding. From 104 on, the NET cell is cut to 19 columns,
  // which is why the 10.0 MiB/s of the fixture ends as "10.…".
  const std::vector<Case> cases{
      {71, "   ST  " + node24 + "     CPU     RAM", " > ●   " + n0_24 + "   12.5%   25.0%"},
      {72, "   ST  " + node24 + "     CPU     RAM    DISK",
       " > ●   " + n0_24 + "   12.5%   25.0%   50.0%"},
      {86, "   ST  " + pad("NODE", 28) + "     CPU     RAM    DISK REGION    ",
       " > ●   " + n0_28 + "   12.5%   25.0%   50.0% DE        "},
      {104, "   ST  " + pad("NODE", 28) + "     CPU     RAM    DISK REGION     NET                ",
       " > ●   " + n0_28 + "   12.5%   25.0%   50.0% DE         ↑ 1.50 KiB/s ↓ 10.…"},
      {122,
       "   ST  " + pad("NODE", 28) +
           "     CPU     RAM    DISK REGION     NET                 LOAD            ",
       " > ●   " + n0_28 +
           "   12.5%   25.0%   50.0% DE         ↑ 1.50 KiB/s ↓ 10.… 0.50 0.25 0.10  "},
      {220,
       "   ST  NODE                             CPU     RAM    DISK REGION     NET             "
       "    LOAD             UPTIME     TRAFFIC              CONN PROC EXP      OS           TAG"
       "             ",
       " > ●   DE n0                          12.5%   25.0%   50.0% DE         ↑ 1.50 KiB/s ↓ "
       "10.… 0.50 0.25 0.10   3d 4h      ↑ 10.0 GiB ↓ 15.0 …    40  123 3d       Debian 12    "
       "prod web;eu     "},
  };
  for (const Case& c : cases) {
    App app = listtest::fleetApp(2);
    app.snapshot.Nodes.edit()[0].Price = 5;
    app.snapshot.Nodes.edit()[0].ExpiredAt.valid = true;
    // 60 hours are two and a half days, and the EXP cell of the widest case expects 3d, so a
    // started day counts as a whole one.
    app.snapshot.Nodes.edit()[0].ExpiredAt.time.instant = app.frameTime + std::chrono::hours{60};
    const std::vector<std::string> header = lineTableHeader(app, c.width);
    ASSERT_EQ(header.size(), 3u);
    EXPECT_EQ(header[1], pad(c.header, c.width)) << c.width;
    EXPECT_EQ(lineTableRow(app, 0, c.width, app.snapshot.Nodes[0]), pad(c.row, c.width)) << c.width;
  }
}

// Finds the rightmost column by its label, so a step that moves by a single column fails here even
// where ColumnSteps has no case for it.
TEST(LineTable, MoreColumnsAppearAtTheirWidths) {
  struct Case {
    int width;
    const char* lastLabel;
  };
  // The widths come in pairs around a step: 135 must still end in LOAD and 136 already in UPTIME.
  // CONN has no pair of its own because it arrives together with PROC at 174. The last case, 260,
  // shows that nothing follows TAG.
  const std::vector<Case> cases{
      {135, "LOAD"}, {136, "UPTIME"}, {155, "UPTIME"}, {156, "TRAFFIC"}, {173, "TRAFFIC"},
      {174, "PROC"}, {185, "PROC"},   {186, "EXP"},    {201, "EXP"},     {202, "OS"},
      {219, "OS"},   {220, "TAG"},    {260, "TAG"},
  };
  const App app = listtest::fleetApp(1);
  for (const Case& c : cases) {
    const std::string header = lineTableHeader(app, c.width)[1];
    // The header is padded to the full width, so the trailing blanks have to go before its end can
    // be compared with a label.
    const std::string trimmed = header.substr(0, header.find_last_not_of(' ') + 1);
    const std::string label = c.lastLabel;
    // The sizes are unsigned: without this stop, a header shorter than the label would make the
    // subtraction below wrap around.
    ASSERT_GE(trimmed.size(), label.size()) << c.width;
    EXPECT_EQ(trimmed.substr(trimmed.size() - label.size()), label) << c.width;
  }
}

TEST(LineTable, NameWidth) {
  // Up to 63 columns the expected value is the width minus 34, but at least 12: 46 gives 12, 47
  // gives 13 and 63 gives 29. At 64 it falls back to 24, so the name column does not grow steadily
  // with the width.
  const std::vector<std::pair<int, int>> cases{{30, 12}, {40, 12}, {46, 12}, {47, 13}, {63, 29},
                                               {64, 24}, {85, 24}, {86, 28}, {300, 28}};
  for (const auto& [width, name] : cases) EXPECT_EQ(lineNameWidth(width), name) << width;
  const App app = listtest::fleetApp(1);
  // At 63 the text takes 7 + 29 + 16 = 52 columns and at 40 it takes 7 + 12 + 16 = 35; the outer
  // pad supplies the other 11 and 5.
  EXPECT_EQ(lineTableHeader(app, 63)[1], pad("   ST  " + pad("NODE", 29) + "     CPU     RAM", 63));
  EXPECT_EQ(lineTableHeader(app, 40)[1], pad("   ST  " + pad("NODE", 12) + "     CPU     RAM", 40));
}

TEST(LineTable, TitleAndRule) {
  App app = listtest::fleetApp(3);
  std::vector<std::string> header = lineTableHeader(app, 40);
  EXPECT_EQ(header[0], pad("Servers (3 nodes)", 40));
  EXPECT_EQ(header[2], rep("─", 40));

  app.style = Style{true, false};
  header = lineTableHeader(app, 40);
  // The reset that ends the dim count also ends the bold, so bold is switched on again for the 23
  // blanks that fill the 17 columns of text up to 40.
  EXPECT_EQ(header[0],
            "\x1b[1mServers \x1b[2m(3 nodes)\x1b[0m\x1b[1m" + std::string(23, ' ') + "\x1b[0m");
  EXPECT_EQ(header[1],
            "\x1b[2m" + pad("   ST  " + pad("NODE", 12) + "     CPU     RAM", 40) + "\x1b[0m");
  EXPECT_EQ(header[2], "\x1b[2m" + std::string(40, '-') + "\x1b[0m");
}

TEST(LineTable, RowMarking) {
  listtest::useUTC();
  App app = listtest::fleetApp(3);
  app.snapshot.Status["uuid-2"].Online = false;
  app.selected = 1;
  struct Case {
    const char* name;
    bool ascii;
    bool noColor;
    int index;
    std::string want;
  };
  const std::string cols = "   12.5%   25.0%";
  // State has to be readable without colour: a hollow dot in plain style and the words on and off
  // in ascii. With colour the offline dot is a full red one, and its reset forces dim to be opened
  // again behind it. Ascii rows also expect the name without the region in front.
  const std::vector<Case> cases{
      {"plain online", false, true, 0, "   ●   " + pad("DE n0", 24) + cols},
      {"plain selected", false, true, 1, " > ●   " + pad("DE n1", 24) + cols},
      {"plain offline", false, true, 2, "   ○   " + pad("DE n2", 24) + cols},
      {"colour online", false, false, 0, "   \x1b[32m●\x1b[0m   " + pad("DE n0", 24) + cols},
      {"colour selected has a plain dot", false, false, 1,
       "\x1b[7m > ●   " + pad("DE n1", 24) + cols},
      {"colour offline is dim", false, false, 2,
       "\x1b[2m   \x1b[31m●\x1b[0m\x1b[2m   " + pad("DE n2", 24) + cols},
      {"ascii online", true, true, 0, "   on  " + pad("n0", 24) + cols},
      {"ascii offline", true, true, 2, "   off " + pad("n2", 24) + cols},
  };
  for (const Case& c : cases) {
    app.style = Style{c.ascii, c.noColor};
    // Every expected row is 47 columns of text; the rest of the 71 is blank.
    std::string want = c.want + std::string(71 - 47, ' ');
    // With colour, the selected and the offline row hold one attribute across the padding and
    // close it at the very end. The online row at index 0 colours only its dot, which closes
    // itself.
    if (!c.noColor && c.index != 0) want += "\x1b[0m";
    EXPECT_EQ(lineTableRow(app, c.index, 71, app.snapshot.Nodes[static_cast<std::size_t>(c.index)]),
              want)
        << c.name;
  }
  // The inverted selected row cannot colour its dot either.
  app.style = Style{false, false};
  app.selected = 2;
  // This server is both offline and selected. Inverse takes the place of dim, and the hollow dot
  // carries the state that the red one shows elsewhere.
  EXPECT_TRUE(lineTableRow(app, 2, 71, app.snapshot.Nodes[2]).starts_with("\x1b[7m > ○   "));
}

// What the terminal shows of a coloured row: the row's own attribute (dim
// for a server that is down, inverse for the selected row) on every cell
// from the first to the last, the coloured dot included.
TEST(LineTable, RowAttributesHoldToTheLastCell) {
  listtest::useUTC();
  App app = listtest::fleetApp(3);
  app.style = Style{false, false};
  app.snapshot.Status["uuid-2"].Online = false;
  app.selected = 1;
  // Masks hold one character per cell, x where the attribute is set and a dot where it is not, so
  // these two mean the whole row and no cell at all.
  const std::string all(220, 'x');
  const std::string none(220, '.');
  struct Case {
    const char* name;
    int index;
    std::string dim;
    std::string inverse;
    std::string colour;
  };
  // The state dot is the fourth cell, hence three dots before r or g and 216 after it. The
  // selected row expects no coloured cell.
  const std::vector<Case> cases{
      {"offline", 2, all, none, "...r" + std::string(216, '.')},
      {"selected", 1, none, all, none},
      {"online", 0, none, none, "...g" + std::string(216, '.')},
  };
  for (const Case& c : cases) {
    // Working on painted cells rather than on bytes catches a reset in the middle of the row that
    // would end dim or inverse too early, wherever the sequences stand.
    const auto cells = testing::paintLine(
        lineTableRow(app, c.index, 220, app.snapshot.Nodes[static_cast<std::size_t>(c.index)]));
    ASSERT_EQ(cells.size(), 220u) << c.name;
    EXPECT_EQ(testing::attributeMask(cells, &testing::Cell::dim), c.dim) << c.name;
    EXPECT_EQ(testing::attributeMask(cells, &testing::Cell::inverse), c.inverse) << c.name;
    EXPECT_EQ(testing::colourMask(cells), c.colour) << c.name;
  }
}

TEST(LineTable, GroupAndTags) {
  struct Case {
    const char* name;
    std::string group;
    std::string tags;
    std::string want;
  };
  // Group and tags share one cell of 16 columns. Text made only of blanks or a tab counts as
  // missing, and a lone dash stands in when both are. In the clipped case "production web;" fills
  // 15 columns and the ellipsis takes the last one.
  const std::vector<Case> cases{
      {"both", "prod", "web;eu", "prod web;eu"},
      {"tags only", "", "web", "web"},
      {"group only", "prod", " ", "prod"},
      {"neither", "", "", "-"},
      {"blank", "  ", "\t", "-"},
      {"clipped", "production", "web;eu;us;asia", "production web;…"},
  };
  for (const Case& c : cases) {
    App app = listtest::fleetApp(1);
    app.selected = 5;  // no row is selected, so the row carries no marker
    app.snapshot.Nodes.edit()[0].Group = c.group;
    app.snapshot.Nodes.edit()[0].Tags = c.tags;
    const std::string row = lineTableRow(app, 0, 220, app.snapshot.Nodes[0]);
    // The TAG column starts after 188 - 17 columns of the row: 171 code points.
    const std::string tail = pad(" " + c.want, 220 - 171);
    ASSERT_GE(row.size(), tail.size()) << c.name;
    // Compared from the end because the arrows, the dot and the ellipses before this cell take
    // several bytes each, so a byte offset from the front would not match a column number.
    EXPECT_EQ(row.substr(row.size() - tail.size()), tail) << c.name;
  }
}

TEST(LineTable, NamesAreClippedToTheColumn) {
  App app = listtest::fleetApp(1);
  app.snapshot.Nodes.edit()[0].Region = "";
  app.snapshot.Nodes.edit()[0].Name = "abcdefghijklmnopqrstuvwxyz0123";
  // The name has 29 characters for 24 columns: 23 letters stay and the ellipsis takes the last.
  // The empty region adds no prefix, not even a blank.
  EXPECT_EQ(lineTableRow(app, 0, 71, app.snapshot.Nodes[0]),
            pad(" > ●   abcdefghijklmnopqrstuvw…   12.5%   25.0%", 71));
  // Two-column characters take two columns of the padding, so the figures
  // after the name stay in line with those of Latin names.
  app.snapshot.Nodes.edit()[0].Name = "数据库";
  // The name is padded by hand because pad counts code points: it would see 3 instead of 6 columns
  // and add 21 blanks where 18 are right.
  EXPECT_EQ(
      lineTableRow(app, 0, 71, app.snapshot.Nodes[0]),
      " > ●   数据库" + std::string(18, ' ') + "   12.5%   25.0%" + std::string(71 - 47, ' '));
}

TEST(LineTable, ServerTextsAreCleaned) {
  App app = listtest::fleetApp(1);
  // With colour on, the row writes escape sequences of its own, so the checks look for the
  // particular sequences planted below and not for the escape byte as such.
  app.style.NoColor = false;
  komari::Node& n = app.snapshot.Nodes.edit()[0];
  n.Name = "x\x1b[2Jy";
  n.Region = "\x1b]0;t\x07";
  n.OS = "os\x1b[5m";
  n.Group = "g\x1b[1m";
  // 240 columns bring the OS and TAG cells into the row; at a narrow width the sequences planted
  // there would be absent for the wrong reason.
  const std::string row = lineTableRow(app, 0, 240, n);
  EXPECT_EQ(row.find("\x1b[2J"), std::string::npos) << row;
  EXPECT_EQ(row.find("\x1b]"), std::string::npos) << row;
  EXPECT_EQ(row.find("\x1b[5m"), std::string::npos) << row;
  EXPECT_EQ(row.find("\x1b[1m"), std::string::npos) << row;
  // Only the escape byte is replaced, by a question mark; the characters behind it stay as
  // ordinary text.
  EXPECT_NE(row.find("x?[2Jy"), std::string::npos) << row;
}

TEST(AdjustScroll, TenNodesFiveRows) {
  App app = listtest::fleetApp(10);
  std::vector<int> scrolls;
  for (int sel = 0; sel < 10; ++sel) {
    app.selected = sel;
    adjustScroll(app, 5);
    scrolls.push_back(app.scroll);
  }
  // Five rows show servers 0 to 4, so the scroll first moves at selection 5 and ends at 10 - 5 =
  // 5, the last full page.
  EXPECT_EQ(scrolls, (std::vector<int>{0, 0, 0, 0, 0, 1, 2, 3, 4, 5}));
  // The way back starts from scroll 5, which stays until the selection passes above row 5 and then
  // follows it down to 0.
  for (int sel = 9; sel >= 0; --sel) {
    app.selected = sel;
    adjustScroll(app, 5);
    EXPECT_LE(app.scroll, 5);
  }
  EXPECT_EQ(app.scroll, 0);

  struct Case {
    const char* name;
    int scroll;
    int selected;
    int want;
  };
  // The two extreme values would overflow in a sum such as scroll plus visible or in a difference
  // from the selection, so they fix the order in which adjustScroll may calculate. The smallest
  // int is written as a subtraction because its digits alone do not fit an int.
  const std::vector<Case> cases{
      {"past the last page", 8, 9, 5},
      {"negative", -4, 0, 0},
      {"selection above", 6, 2, 2},
      {"selection visible", 3, 6, 3},
      {"huge scroll left by another body", 2147483647, 4, 4},
      {"hugely negative scroll", -2147483647 - 1, 9, 5},
  };
  for (const Case& c : cases) {
    app.scroll = c.scroll;
    app.selected = c.selected;
    adjustScroll(app, 5);
    EXPECT_EQ(app.scroll, c.want) << c.name;
  }
}

TEST(RenderLineBody, HeaderRowsAndBlanks) {
  listtest::useUTC();
  App app = listtest::fleetApp(3);
  app.selected = 2;
  // Eight lines are three of heading, three servers and two blank ones, so server i lies at body[3
  // + i] while the scroll is 0.
  const std::vector<std::string> body = renderLineBody(app, 71, 8);
  ASSERT_EQ(body.size(), 8u);
  EXPECT_EQ(body[0], pad("Servers (3 nodes)", 71));
  EXPECT_EQ(body[3], pad("   ●   " + pad("DE n0", 24) + "   12.5%   25.0%", 71));
  EXPECT_EQ(body[5], pad(" > ●   " + pad("DE n2", 24) + "   12.5%   25.0%", 71));
  EXPECT_EQ(body[6], std::string(71, ' '));
  EXPECT_EQ(body[7], std::string(71, ' '));
}

TEST(RenderLineBody, SmallHeights) {
  App app = listtest::fleetApp(3);
  app.selected = 2;
  // Four lines leave room for one server, so the layout has to scroll to the selected one, index
  // 2.
  std::vector<std::string> body = renderLineBody(app, 71, 4);
  ASSERT_EQ(body.size(), 4u);
  EXPECT_EQ(app.scroll, 2);
  EXPECT_EQ(body[3], pad(" > ●   " + pad("DE n2", 24) + "   12.5%   25.0%", 71));

  body = renderLineBody(app, 71, 3);
  ASSERT_EQ(body.size(), 3u);
  EXPECT_EQ(body[2], rep("─", 71));
  EXPECT_TRUE(renderLineBody(app, 71, 0).empty());
}

TEST(RenderLineBody, SelectionIsClamped) {
  struct Case {
    const char* name;
    int selected;
    int want;
  };
  const std::vector<Case> cases{{"past the end", 12, 4}, {"negative", -3, 0}, {"inside", 2, 2}};
  for (const Case& c : cases) {
    // A new App for each case keeps a clamped selection or scroll from reaching the next one. Ten
    // lines hold all five servers, so the scroll stays 0 and the marked row is body[3 + want].
    App app = listtest::fleetApp(5);
    app.selected = c.selected;
    const std::vector<std::string> body = renderLineBody(app, 71, 10);
    EXPECT_EQ(app.selected, c.want) << c.name;
    const std::string marked = " > ●   " + pad("DE n" + std::to_string(c.want), 24);
    EXPECT_EQ(body[3 + static_cast<std::size_t>(c.want)].substr(0, marked.size()), marked)
        << c.name;
  }
}

TEST(RenderLineBody, ScrollsOneRowAtATime) {
  // One App lives through the loop, so each step starts from the scroll that the step before left.
  // At selection 7 the scroll is 3 and the row is body[7], the last line.
  App app = listtest::fleetApp(10);
  for (int sel = 0; sel < 10; ++sel) {
    app.selected = sel;
    const std::vector<std::string> body = renderLineBody(app, 71, 8);  // five rows
    EXPECT_EQ(app.scroll, std::max(sel - 4, 0)) << sel;
    EXPECT_NE(body[3 + static_cast<std::size_t>(sel - app.scroll)].find("> ●   DE n" +
                                                                        std::to_string(sel)),
              std::string::npos)
        << sel;
  }
}

TEST(RenderLineBody, EmptyFleetNotices) {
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
    // The notice takes the place of the heading too, so it stands on the very first line.
    const std::vector<std::string> want{pad(c.notice, 40), std::string(40, ' ')};
    EXPECT_EQ(renderLineBody(app, 40, 2), want) << c.name;
  }
}

TEST(RenderLineBody, NoColorWritesNoEscapeSequence) {
  listtest::useUTC();
  App app = listtest::fleetApp(5);
  // Leaves one server without a status record, so that its row is checked for escape sequences as
  // well.
  app.snapshot.Status.erase("uuid-3");
  app.selected = 1;
  for (int width : {40, 104, 220}) {
    for (const std::string& line : renderLineBody(app, width, 10)) {
      EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace tarn::tui::list
