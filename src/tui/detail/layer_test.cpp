/*
 * Checks the detail page as exact text, from the assembled body down to its single chrome lines.
 * The DetailBody tests render an App through body(), which also checks the display width of each
 * line. The scroll tests take detailContentLines and detailChromeLines as their reference, so they
 * test how the body is cut and stacked, not what the cards say. Rendering writes a corrected
 * scroll and selection back into the App, so those tests read app.scroll and app.selected after
 * the call. The DetailChrome tests need no App and call the line builders directly.
 */
#include "tui/detail/layer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/detail/chrome.hpp"
#include "tui/detail/detail_testing.hpp"
#include "tui/draw/cells_testing.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;

namespace {

using testing::kGiB;
using Lines = std::vector<std::string>;

// Pads by display columns, not bytes: "●" takes several bytes but one column, and colour sequences
// take none. A string that is already wide enough comes back unchanged and is never cut, so an
// expected text that is too long fails its comparison.
std::string padded(std::string s, int width) {
  const int w = displayWidth(s);
  // The guard keeps width - w positive, so the cast to size_t cannot wrap round to a huge count.
  if (w < width) s += std::string(static_cast<std::size_t>(width - w), ' ');
  return s;
}

// Two nodes with plain, colourless output. Only the first has a status, and GoogleTest builds a
// new fixture for each test, so a test may change app freely.
class DetailBody : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clock texts such as "seen 01:02:03" would otherwise depend on the time zone of the machine.
    testing::useUTC();
    app.style = Style{false, true};
    app.loading = false;
    app.detail = true;
    komari::Node b = testing::sampleNode();
    // Status is keyed by UUID, so the copy needs one of its own; with the sample's UUID it would
    // pick up the sample's status and no longer count as offline.
    b.UUID = "node-b";
    b.Name = "beta";
    app.snapshot.Nodes = {testing::sampleNode(), b};
    app.snapshot.Status[testing::sampleNode().UUID] = testing::sampleStatus();
  }

  // Renders with the current state of app, which the call may correct. The width check uses
  // EXPECT, so a line of the wrong width is reported and the caller still gets all lines to
  // compare.
  Lines body(int width, int height) {
    Lines lines = renderDetailBody(app, width, height);
    for (const std::string& l : lines) EXPECT_EQ(displayWidth(l), width) << l;
    return lines;
  }

  App app;
};

TEST_F(DetailBody, HeightsFromZeroUp) {
  EXPECT_TRUE(renderDetailBody(app, 96, 0).empty());
  EXPECT_TRUE(renderDetailBody(app, 96, -3).empty());

  // The content without chrome or scrolling. At 96 columns two cards share a row and a row is
  // seven lines high, hence 14 lines.
  const Lines grid = detailContentLines(app, 96, app.snapshot.Nodes[0], testing::sampleStatus());
  ASSERT_EQ(grid.size(), 14u);  // overview: four sections, two rows
  const Lines chrome =
      detailChromeLines(app, 96, app.snapshot.Nodes[0], testing::sampleStatus());

  // One line: no chrome, the top of the first card row.
  EXPECT_EQ(body(96, 1), (Lines{grid[0]}));
  // Four lines: identity, metric strip, tab bar and one content line.
  EXPECT_EQ(body(96, 4), (Lines{chrome[0], chrome[1], chrome[2], grid[0]}));
  // Twenty lines: 16 under the chrome, lowered to two card rows; two blank lines.
  Lines want = chrome;
  // The full chrome is four lines, so 4 + 14 + 2 gives the 20 lines asked for.
  want.insert(want.end(), grid.begin(), grid.end());
  want.push_back(std::string(96, ' '));
  want.push_back(std::string(96, ' '));
  EXPECT_EQ(body(96, 20), want);
}

// The content window is the height less four chrome lines. A window of at least one card row
// (seven lines) rounds scroll down to a multiple of seven: with height 18 the window is 14 lines,
// and 9 becomes 7. The end of 28 content lines is then 28 - 14 = 14. With height 9 the window is
// only five lines, so odd offsets stay and the end is 28 - 5 = 23.
TEST_F(DetailBody, ScrollIsRoundedToCardRowsAndClamped) {
  struct Row {
    const char* name;
    int width;
    std::int64_t trafficLimit;
    int height;
    int scroll;
    int want;
  };
  // At 80 columns the overview has four rows (28 lines); at 96 with a traffic
  // limit it has three rows (21 lines).
  const Row rows[] = {
      {"9 in a 14-line window", 80, 0, 18, 9, 7},
      {"beyond the content", 80, 0, 18, 1000, 14},
      {"bottom key", 80, 0, 18, 1 << 30, 14},
      {"negative", 80, 0, 18, -9, 0},
      {"three rows, 14-line window", 96, 100 * kGiB, 18, 1 << 30, 7},
      {"everything fits", 96, 0, 40, 7, 0},
      {"window below one row keeps odd offsets", 80, 0, 9, 3, 3},
      {"window below one row clamps to the end", 80, 0, 9, 500, 23},
  };
  for (const Row& r : rows) {
    app.snapshot.Nodes.edit()[0].TrafficLimit = r.trafficLimit;
    // Set again for each row, because the previous render left its own corrected value here.
    app.scroll = r.scroll;
    const Lines lines = body(r.width, r.height);
    EXPECT_EQ(app.scroll, r.want) << r.name;
    const Lines grid =
        detailContentLines(app, r.width, app.snapshot.Nodes[0], testing::sampleStatus());
    ASSERT_GE(lines.size(), 5u) << r.name;
    // Index 4 is the first line under the chrome, so it must be the content line at the corrected
    // offset.
    EXPECT_EQ(lines[4], grid[static_cast<std::size_t>(r.want)]) << r.name;
  }
}

// Goes through scroll offsets from 0 to beyond the end of the content, with windows both smaller
// and larger than a card row, and compares each visible content line.
TEST_F(DetailBody, EveryScrollShowsTheMatchingSliceOfTheContent) {
  app.tab = 2;  // history: twelve sections
  for (int width : {80, 120}) {
    const Lines grid =
        detailContentLines(app, width, app.snapshot.Nodes[0], testing::sampleStatus());
    for (int height : {1, 4, 6, 9, 11, 18, 25}) {
      for (int scroll = 0; scroll < static_cast<int>(grid.size()) + 10; ++scroll) {
        app.scroll = scroll;
        const Lines lines = body(width, height);
        // Up to height 4 the chrome gives way so that one content line stays visible: height 1 has
        // no chrome, height 4 has three lines, and height 6 has the full four.
        const std::size_t chrome = height > 4 ? 4 : static_cast<std::size_t>(height - 1);
        for (std::size_t k = chrome; k < lines.size(); ++k) {
          // Uses app.scroll as the render left it, not the loop's scroll, since rounding and
          // clamping may have moved it.
          const std::size_t at = static_cast<std::size_t>(app.scroll) + (k - chrome);
          // Lines past the end of the content are blank but still as wide as the page.
          const std::string want = at < grid.size() ? grid[at] : std::string(width, ' ');
          ASSERT_EQ(lines[k], want) << width << "x" << height << " scroll " << scroll;
        }
      }
    }
  }
}

// With two nodes the valid indexes are 0 and 1, so 5 becomes 1 and -2 becomes 0. The correction is
// stored in app, not just used for drawing.
TEST_F(DetailBody, SelectionIsPulledIntoTheList) {
  app.selected = 5;
  const Lines lines = body(96, 10);
  EXPECT_EQ(app.selected, 1);
  // rfind with position 0 tests for a prefix; the identity line must already show the corrected
  // node.
  EXPECT_EQ(lines[0].rfind(" beta  ", 0), 0u) << lines[0];
  app.selected = -2;
  body(96, 10);
  EXPECT_EQ(app.selected, 0);
}

// Without nodes there is no chrome: the first line is a message picked by the loading flag, and
// blank lines fill the rest of the height.
TEST_F(DetailBody, EmptyNodeList) {
  app.snapshot.Nodes.edit().clear();
  app.loading = true;
  EXPECT_EQ(body(40, 3), (Lines{padded("Loading nodes...", 40), std::string(40, ' '),
                                std::string(40, ' ')}));
  app.loading = false;
  EXPECT_EQ(body(40, 2), (Lines{padded("No nodes returned by Komari.", 40), std::string(40, ' ')}));
}

// The second node has no entry in Status, so zeros and "seen -" appear while the region still
// comes from the node itself.
TEST_F(DetailBody, NodeWithoutStatusIsOffline) {
  app.selected = 1;
  const Lines lines = body(79, 8);
  EXPECT_EQ(lines[0], padded(" beta  ● offline  0s  region DE  seen -", 79));
  EXPECT_EQ(lines[1], padded(" CPU   0.0% ······   RAM   0.0% ······   DSK   0.0% ······", 79));
}

// A tab index outside the known five falls back to the overview content instead of an empty page.
TEST_F(DetailBody, UnknownTabShowsTheOverview) {
  app.tab = 9;
  const Lines unknown = body(96, 30);
  app.tab = 0;
  Lines overview = body(96, 30);
  // Only the tab bar differs: no tab is marked for the unknown one.
  overview[2] = unknown[2];
  EXPECT_EQ(unknown, overview);
}

TEST_F(DetailBody, NoColorWritesNoEscapeSequenceOnAnyTab) {
  // These three values bring in the optional RPC Methods, Traffic Limit and Billing cards, so
  // their lines are checked too.
  app.snapshot.Methods = {"rpc.methods"};
  app.snapshot.Nodes.edit()[0].TrafficLimit = kGiB;
  app.snapshot.Nodes.edit()[0].Price = 1;
  for (int tab = 0; tab < 5; ++tab) {
    for (int window = 0; window < 5; ++window) {
      app.tab = tab;
      app.window = window;
      app.scroll = 0;
      for (const std::string& line : body(120, 60)) {
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << tab << "/" << window << ": " << line;
      }
    }
  }
}

TEST_F(DetailBody, ReadsTheCacheEntryOfTheCurrentWindowOnly) {
  app.tab = 4;  // meta: the Detail Cache card counts the entry's records
  NodeDetail entry;
  entry.Load.Records.resize(3);
  // The cache key is the node's UUID together with the window index, so this entry belongs to
  // window 3 alone.
  app.nodeDetail[DetailKey{testing::sampleNode().UUID, 3}] = entry;
  // Renders anew on each call, so it sees a change of app.window made in between.
  const auto counted = [&] {
    for (const std::string& l : body(96, 30)) {
      if (l.find(" Load    3") != std::string::npos) return true;
    }
    return false;
  };
  // The entry exists but belongs to another window, so its three records must not be counted yet.
  EXPECT_FALSE(counted());
  app.window = 3;
  EXPECT_TRUE(counted());
}

TEST_F(DetailBody, ThirtyDayHistoryOf1200Samples) {
  app.style = Style{false, false};
  app.tab = 2;
  app.window = 4;
  NodeDetail entry;
  for (int i = 0; i < 1200; ++i) {
    komari::Status s = testing::sampleStatus();
    s.Time = testing::utc(2026, 6, 17, 0, 0, 0);
    // Samples are 36 minutes apart. The last is 1199 * 36 = 43164 minutes after the first, which
    // is 29 days, 23 hours and 24 minutes, and so falls on 07-16 at 23:24.
    s.Time.time.instant += std::chrono::minutes(36) * i;
    s.CPU = i % 100;
    entry.Load.Records.push_back(s);
  }
  app.nodeDetail[DetailKey{testing::sampleNode().UUID, 4}] = entry;
  const Lines lines = body(199, 55);
  std::string all;
  // Colour is on in this test, so the sequences are stripped first; they could otherwise split the
  // texts searched for below.
  for (const std::string& l : lines) all += stripANSI(l) + "\n";
  EXPECT_NE(all.find("│ Samples 1200 "), std::string::npos) << all;
  EXPECT_NE(all.find("│ Records load 1200 recent 0 "), std::string::npos) << all;
  // The CPU series spans 0 to 99; the range runs over the thirty days.
  EXPECT_NE(all.find("│99.0%│"), std::string::npos) << all;
  EXPECT_NE(all.find("└06-17 00:00 -> 07-16 23:24"), std::string::npos) << all;
}

// Without colour the selected label swaps its surrounding blanks for brackets, so no label moves
// when the selection changes. With colour the brackets go: the selected tab is in reverse video,
// the selected window in cyan, and the rest is dim.
TEST(DetailChrome, TabAndWindowBars) {
  const Style plain{false, true};
  EXPECT_EQ(detailTabLine(plain, 60, 0),
            padded("[1 overview]  2 node   3 history   4 ping   5 meta ", 60));
  EXPECT_EQ(detailTabLine(plain, 60, 2),
            padded(" 1 overview   2 node  [3 history]  4 ping   5 meta ", 60));
  EXPECT_EQ(detailWindowLine(plain, 60, 0), padded(" window  [realtime]  4h   1d   7d   30d ", 60));
  EXPECT_EQ(detailWindowLine(plain, 60, 1), padded(" window   realtime  [4h]  1d   7d   30d ", 60));

  const Style colour{false, false};
  EXPECT_EQ(detailTabLine(colour, 70, 1),
            padded("\x1b[2m 1 overview \x1b[0m \x1b[7m 2 node \x1b[0m \x1b[2m 3 history \x1b[0m "
                   "\x1b[2m 4 ping \x1b[0m \x1b[2m 5 meta \x1b[0m",
                   70));
  EXPECT_EQ(detailWindowLine(colour, 60, 4),
            padded("\x1b[2m window \x1b[0m \x1b[2m realtime \x1b[0m \x1b[2m 4h \x1b[0m "
                   "\x1b[2m 1d \x1b[0m \x1b[2m 7d \x1b[0m \x1b[36m 30d \x1b[0m",
                   60));
}

TEST(DetailChrome, IdentityLine) {
  testing::useUTC();
  komari::Node node = testing::sampleNode();
  const komari::Status status = testing::sampleStatus();
  EXPECT_EQ(detailIdentityLine(Style{false, true}, 60, node, status),
            padded(" alpha  ● online  3d 4h  region DE  seen 01:02:03", 60));
  EXPECT_EQ(detailIdentityLine(Style{true, true}, 60, node, status),
            padded(" alpha  ONLINE  3d 4h  region DE  seen 01:02:03", 60));
  // A region of blanks counts as missing and shows as a dash.
  node.Region = " ";
  EXPECT_EQ(detailIdentityLine(Style{false, false}, 60, node, status),
            "\x1b[1m" +
                padded(" alpha  \x1b[32m● online\x1b[0m\x1b[1m  3d 4h  region -  seen 01:02:03", 60) +
                "\x1b[0m");
  // The whole line stays bold past the coloured state.
  const auto cells = testing::paintLine(detailIdentityLine(Style{false, false}, 60, node, status));
  EXPECT_EQ(testing::attributeMask(cells, &testing::Cell::bold), std::string(60, 'x'));
  // " alpha  " takes eight columns and "● online" the next eight, which leaves 44 of the 60
  // uncoloured.
  EXPECT_EQ(testing::colourMask(cells), std::string(8, '.') + "gggggggg" + std::string(44, '.'));
}

// The widths sit on both sides of each step in the layout: six bar cells below 80 columns, eight
// from 80, twelve from 100, and the network part from 104. Filled cells are rounded: 12.5% of
// twelve cells is 1.5 and shows as two.
TEST(DetailChrome, MetricStripBarsAndNetworkPart) {
  const komari::Node node = testing::sampleNode();
  komari::Status status = testing::sampleStatus();
  status.NetOut = 512;
  status.NetIn = 0;
  const Style plain{false, true};
  struct Row {
    int width;
    const char* want;
  };
  const Row rows[] = {
      {79, " CPU  12.5% ●·····   RAM  25.0% ●●····   DSK  50.0% ●●●···"},
      {80, " CPU  12.5% ●·······   RAM  25.0% ●●······   DSK  50.0% ●●●●····"},
      {99, " CPU  12.5% ●·······   RAM  25.0% ●●······   DSK  50.0% ●●●●····"},
      {100, " CPU  12.5% ●●··········   RAM  25.0% ●●●·········   DSK  50.0% ●●●●●●······"},
      {103, " CPU  12.5% ●●··········   RAM  25.0% ●●●·········   DSK  50.0% ●●●●●●······"},
      {104,
       " CPU  12.5% ●●··········   RAM  25.0% ●●●·········   DSK  50.0% ●●●●●●······   NET ↑ "
       "512 B/s ↓ 0 B/s"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(detailMetricStrip(plain, r.width, node, status), padded(r.want, r.width)) << r.width;
  }
}

}  // namespace
}  // namespace tarn::tui::detail
