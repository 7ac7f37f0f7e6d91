/*
 * Tests how a screen becomes console bytes at three levels: writeFrame alone, composeFrame for
 * whole screens, and render against a console that records its writes. rowsOf takes the bytes
 * apart and checks the escape sequences, so that the tests can compare rows of text. For whole
 * frames, fixture supplies an App with known figures, and frameRows checks the padding of each row
 * before stripping it. The expected rows are exact pictures, so a change to the wording or spacing
 * of the header, list, detail layer or footer shows up here too.
 */
#include "tui/frame.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tui/console/console_testing.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui {

using namespace tui::console;
using namespace tui::draw;
using namespace tui::state;
namespace {

const std::string kHide = "\x1b[?25l";
const std::string kClear = "\x1b[2J";

// The frame bytes after the leading hide-cursor and clear-screen sequences,
// split into rows; each row must start with its own cursor move and end with
// erase-to-end-of-row.
std::vector<std::string> rowsOf(const std::string& frame, std::size_t skip) {
  // The next cursor move must carry the count of rows collected so far plus one, so a skipped,
  // repeated or swapped row is reported.
  std::vector<std::string> rows;
  std::size_t pos = skip;
  while (pos < frame.size()) {
    const std::string move = "\x1b[" + std::to_string(rows.size() + 1) + ";1H";
    EXPECT_EQ(frame.compare(pos, move.size(), move), 0) << "row " << rows.size() + 1;
    pos += move.size();
    // Other escape sequences inside a row, such as colours, stay in its text; the erase sequence
    // alone ends it.
    const auto end = frame.find("\x1b[K", pos);
    if (end == std::string::npos) {
      // The loop has to stop here: npos + 3 wraps round to 2, and the scan would start again near
      // the front of the frame.
      ADD_FAILURE() << "row without erase-to-end";
      break;
    }
    rows.push_back(frame.substr(pos, end - pos));
    // The erase sequence is three bytes long.
    pos = end + 3;
  }
  return rows;
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(WriteFrame, PositionsEveryRow) {
  std::string buf = "keep";
  // Width 10 leaves 9 columns: the 13-column line keeps 8 characters and an ellipsis, and the
  // fourth row, which has no line of its own, becomes 9 blanks. The text already in the buffer
  // must stay in front, as writeFrame appends.
  writeFrame(buf, 10, 4, {"ab", "0123456789abc", "x"});
  ASSERT_EQ(buf.substr(0, 4 + kClear.size()), "keep" + kClear);
  const auto rows = rowsOf(buf, 4 + kClear.size());
  // Content width is one less than the console: the last column stays empty.
  EXPECT_EQ(rows,
            (std::vector<std::string>{"ab" + blanks(7), "01234567…", "x" + blanks(8), blanks(9)}));
}

TEST(WriteFrame, DropsLinesPastTheLastRow) {
  std::string buf;
  // Four lines for two rows: the last two must leave no bytes behind, not even a cursor move.
  writeFrame(buf, 5, 2, {"a", "b", "c", "d"});
  EXPECT_EQ(buf, kClear + "\x1b[1;1Ha   \x1b[K\x1b[2;1Hb   \x1b[K");
}

TEST(WriteFrame, OneColumnConsoleUsesWidthOne) {
  std::string buf;
  // One less than the console would leave no columns at all, so the content width stops at 1; the
  // cut then shows the first letter and no ellipsis.
  writeFrame(buf, 1, 2, {"abc"});
  EXPECT_EQ(buf, kClear + "\x1b[1;1Ha\x1b[K\x1b[2;1H \x1b[K");
}

TEST(WriteFrame, NothingForEmptyConsole) {
  // One size of zero is enough for nothing to be written, not even the clear-screen sequence.
  for (auto [w, h] : {std::pair{0, 8}, std::pair{80, 0}, std::pair{-1, -1}}) {
    std::string buf = "x";
    writeFrame(buf, w, h, {"line"});
    EXPECT_EQ(buf, "x") << w << "x" << h;
  }
}

// The rows a notice screen should have. Byte counts serve as columns because the notice is plain
// ASCII. `content` must be at least 24, the length of the longest line, since a negative count of
// blanks would turn into a huge size; a height below 4 would still give four rows.
std::vector<std::string> noticeRows(int content, int height) {
  std::vector<std::string> want;
  for (const auto& line : tooSmallNotice())
    want.push_back(line + blanks(content - static_cast<int>(line.size())));
  while (static_cast<int>(want.size()) < height) want.push_back(blanks(content));
  return want;
}

struct NoticeCase {
  const char* name;
  int width, height;
  // Shown as its row name in test listings.
  friend void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }
};

class TooSmallTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(TooSmallTest, ShowsNotice) {
  const auto& c = GetParam();
  App app;
  const std::string frame = composeFrame(app, c.width, c.height);
  ASSERT_EQ(frame.substr(0, kHide.size() + kClear.size()), kHide + kClear);
  EXPECT_EQ(rowsOf(frame, kHide.size() + kClear.size()), noticeRows(c.width - 1, c.height));
}

// The cases miss different limits: 30 columns leave 29 for content, one short of 30; 7 rows are
// one short of 8; and 30 by 4 misses both, with just enough rows for the four lines.
INSTANTIATE_TEST_SUITE_P(Table, TooSmallTest,
                         ::testing::Values(NoticeCase{"ContentWidth29", 30, 8},
                                           NoticeCase{"Height7", 80, 7}, NoticeCase{"Tiny", 30, 4}),
                         [](const ::testing::TestParamInfo<NoticeCase>& row) {
                           // This becomes part of the test's name, where gtest takes only letters,
                           // digits and underscores.
                           return std::string(row.param.name);
                         });

TEST(ComposeFrame, NarrowNoticeLineScrollsWithTheMarquee) {
  App app;
  app.marqueeFrame = 3;
  const std::string frame = composeFrame(app, 20, 8);
  const auto rows = rowsOf(frame, kHide.size() + kClear.size());
  // An ASSERT, because rows[2] would be read out of range if rows were missing.
  ASSERT_EQ(rows.size(), 8U);
  // 19 content columns from column 3 of the 24-column line.
  EXPECT_EQ(rows[2], "ize to at least 30x");
}

// Two nodes, one of them online, drawn without colour so that rows read as
// plain text.
App fixture() {
  App app;
  app.loading = false;
  app.style.NoColor = true;
  app.snapshot.Public.SiteName = "Lab";
  for (const char* name : {"alpha", "beta"}) {
    komari::Node node;
    node.UUID = std::string("uuid-") + name;
    node.Name = name;
    app.snapshot.Nodes.edit().push_back(node);
  }
  app.snapshot.Nodes.edit()[0].Region = "DE";
  // Only alpha gets a status; beta has none and is expected as offline with its figures at zero.
  komari::Status& status = app.snapshot.Status["uuid-alpha"];
  status.Online = true;
  status.CPU = 12.5;
  // 512 MiB of 2048 MiB gives the 25.0% in the expected rows.
  status.RAM = 512LL << 20;
  status.RAMTotal = 2048LL << 20;
  // 11100 seconds, expected as 3h 5m.
  status.Uptime = 3 * 3600 + 300;
  // The totals are set by hand and must agree with the nodes above, as nothing in this fixture
  // counts them.
  app.snapshot.Online = 1;
  app.snapshot.Total = 2;
  return app;
}

// The rows of the frame composed for `app`, without the blanks that pad each
// to the content width (which is checked here).
std::vector<std::string> frameRows(App& app, int width, int height) {
  const std::string frame = composeFrame(app, width, height);
  EXPECT_EQ(frame.substr(0, kHide.size() + kClear.size()), kHide + kClear);
  std::vector<std::string> rows = rowsOf(frame, kHide.size() + kClear.size());
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(height));
  for (std::string& row : rows) {
    // Checked before the padding goes, and in columns rather than bytes, since the borders and
    // dots take several bytes each.
    EXPECT_EQ(displayWidth(row), width - 1) << row;
    // In a row of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
  }
  return rows;
}

using Rows = std::vector<std::string>;

TEST(ComposeFrame, SheetStacksHeaderCardsAndFooter) {
  // The twelve rows are four of header, seven of body and one of footer.
  App app = fixture();
  // Only the first card fits, without its bottom border; the footer is cut
  // with an ellipsis, not scrolled.
  const Rows want{
      " tarn  Lab                          guest  READY",
      "ONLINE 1/2  REGIONS 0  UPDATED -",
      "TRAFFIC ↑ 0B  ↓ 0B  SPEED ↑ 0B/s  ↓ 0B/s",
      "VIEW list  MODE sheet/utf8  KOMARI -  RPC -",
      "┌───────────────────────────────────────────────┐",
      "│ > DE alpha                        ● online    │",
      "│ CPU   12.5% ●●··········  load 0.00 0.00 0.00 │",
      "│ RAM   25.0% ●●●·········  512 MiB/2.00 GiB    │",
      "│ DSK    0.0% ············  -                   │",
      "│ NET  ↑ 0 B/s  ↓ 0 B/s                         │",
      "│ FLOW ↑ 0 B  ↓ 0 B                             │",
      " ↑↓/jk select   Enter detail   m mode   r refres…",
  };
  EXPECT_EQ(frameRows(app, 50, 12), want);
  // Shows that the layout pass set the clock, which fixture leaves at its default.
  EXPECT_NE(app.frameTime, base::Time{});
}

TEST(ComposeFrame, LineStacksHeaderTableAndFooter) {
  App app = fixture();
  app.mode = Mode::line;
  const Rows narrow{
      " tarn  Lab                          guest  READY",
      "ONLINE 1/2  REGIONS 0  UPDATED -",
      "TRAFFIC ↑ 0B  ↓ 0B  SPEED ↑ 0B/s  ↓ 0B/s",
      "VIEW list  MODE line/utf8  KOMARI -  RPC -",
      "Servers (2 nodes)",
      "   ST  NODE                CPU     RAM",
      "─────────────────────────────────────────────────",
      " > ●   DE alpha          12.5%   25.0%",
      " ↑↓/jk select   Enter detail   m mode   r refres…",
  };
  // Nine rows leave four for the body: title, column heads, rule and one server, so beta has no
  // room.
  EXPECT_EQ(frameRows(app, 50, 9), narrow);
  // A wide table shows disk and region too.
  const Rows wide{
      " tarn  Lab                                                                             "
      "guest  READY",
      "ONLINE 1/2  REGIONS 0  UPDATED -",
      "TRAFFIC ↑ 0B  ↓ 0B  SPEED ↑ 0B/s  ↓ 0B/s",
      "VIEW list  MODE line/utf8  KOMARI -  RPC -",
      "Servers (2 nodes)",
      "   ST  NODE                             CPU     RAM    DISK REGION",
      "────────────────────────────────────────────────────────────────────────────────────────────"
      "────────",
      " > ●   DE alpha                       12.5%   25.0%    0.0% DE",
      "   ○   beta                            0.0%    0.0%    0.0% -",
      " ↑↓/jk select   Enter detail   m mode   r refresh   a ascii   q quit",
  };
  // The tenth row makes room for beta, whose missing region is shown as a dash.
  EXPECT_EQ(frameRows(app, 101, 10), wide);
}

TEST(ComposeFrame, DetailShowsChromeAndTheFirstCard) {
  App app = fixture();
  // The sixteen rows are four of header, four of summary, tabs and windows, seven of the Health
  // card and one of footer.
  app.detail = true;
  const Rows want{
      " tarn  Lab                          guest  READY",
      "ONLINE 1/2  REGIONS 0  UPDATED -",
      "TRAFFIC ↑ 0B  ↓ 0B  SPEED ↑ 0B/s  ↓ 0B/s",
      "VIEW detail  NODE DE alpha  KOMARI -  RPC -",
      " alpha  ● online  3h 5m  region DE  seen -",
      " CPU  12.5% ●·····   RAM  25.0% ●●····   DSK   0.",
      "[1 overview]  2 node   3 history   4 ping   5 met",
      " window  [realtime]  4h   1d   7d   30d",
      "┌───────────────────────────────────────────────┐",
      "│ Health                                        │",
      "│ Status  ● ONLINE                              │",
      "│ Seen    -                                     │",
      "│ Uptime  3h 5m                                 │",
      "│ Load    0.00 0.00 0.00                        │",
      "└───────────────────────────────────────────────┘",
      " Esc/q back   1-5/h/l tabs   [ ] window   j/k sc…",
  };
  EXPECT_EQ(frameRows(app, 50, 16), want);
  // The detail layer does not depend on the list's mode.
  app.mode = Mode::line;
  EXPECT_EQ(frameRows(app, 50, 16), want);
}

TEST(ComposeFrame, NarrowFramesScrollOverLongLines) {
  App app = fixture();
  app.marqueeFrame = 4;
  const Rows want{
      " tarn  Lab       guest  READY",  "NE 1/2  REGIONS 0  UPDATED -",
      "FIC ↑ 0B  ↓ 0B  SPEED ↑ 0B/s",   " list  MODE sheet/utf8  KOMARI",
      "┌────────────────────────────┐", "│ > DE alpha     ● online    │",
      "│   12.5% ●·····  load 0.00 0│", " ↑↓/jk select   Enter detail …",
  };
  // 31 by 8 leaves 30 content columns, the smallest size that gets a frame. Lines too long for it
  // start at their column 4, so ONLINE begins at NE. The CPU line scrolls inside its borders,
  // while lines that fit and the footer stay put.
  EXPECT_EQ(frameRows(app, 31, 8), want);
}

TEST(ComposeFrame, MarqueeStopsAtOneHundredContentColumns) {
  App app = fixture();
  app.snapshot.Public.SiteName =
      "Komari lab of the north-western data centre and its racks in Frankfurt am Main, hall 7";
  app.marqueeFrame = 4;
  // 99 content columns keep the marquee on, so the line starts at column 4, the last letter of
  // "tarn".
  EXPECT_EQ(frameRows(app, 100, 8)[0],
            "n  Komari lab of the north-western data centre and its racks in Frankfurt am Main, "
            "hall 7 guest  RE");
  // One column more makes 100: with the same marqueeFrame the line now starts at its beginning and
  // is cut with an ellipsis.
  EXPECT_EQ(frameRows(app, 101, 8)[0],
            " tarn  Komari lab of the north-western data centre and its racks in Frankfurt am "
            "Main, hall 7 guest…");
}

// Counts the writes and keeps the last one.
class RecordingConsole : public testing::NullConsole {
 public:
  TerminalSize size{31, 8};
  int writes = 0;
  std::string last;
  TerminalSize terminalSize() override { return size; }
  void write(std::string_view bytes) override {
    ++writes;
    // Copied, since the view only borrows the caller's bytes and the test reads them after render
    // has returned.
    last = std::string(bytes);
  }
};

TEST(Render, MeasuresAndWritesOnce) {
  App app = fixture();
  RecordingConsole console;
  // 29 columns leave 28 for content, so the notice is expected.
  console.size = {29, 8};
  render(app, console);
  EXPECT_EQ(console.writes, 1);
  EXPECT_EQ(rowsOf(console.last, kHide.size() + kClear.size()), noticeRows(28, 8));

  // The window grows between two renders: the size must be measured anew each time for all 24 rows
  // to appear.
  console.size = {90, 24};
  render(app, console);
  EXPECT_EQ(console.writes, 2);
  EXPECT_EQ(rowsOf(console.last, kHide.size() + kClear.size()).size(), 24U);
}

}  // namespace
}  // namespace tarn::tui
