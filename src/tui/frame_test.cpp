#include "tui/frame.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tui/console/console_testing.hpp"
#include "tui/detail/layer.hpp"
#include "tui/list/header.hpp"
#include "tui/list/line_layout.hpp"
#include "tui/list/sheet_layout.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui {

using namespace tui::console;
using namespace tui::draw;
using namespace tui::state;
using namespace tui::list;
using namespace tui::detail;
namespace {

const std::string kHide = "\x1b[?25l";
const std::string kClear = "\x1b[2J";

// The frame bytes after the leading hide-cursor and clear-screen sequences,
// split into rows; each row must start with its own cursor move and end with
// erase-to-end-of-row.
std::vector<std::string> rowsOf(const std::string& frame, std::size_t skip) {
  std::vector<std::string> rows;
  std::size_t pos = skip;
  while (pos < frame.size()) {
    const std::string move = "\x1b[" + std::to_string(rows.size() + 1) + ";1H";
    EXPECT_EQ(frame.compare(pos, move.size(), move), 0) << "row " << rows.size() + 1;
    pos += move.size();
    const auto end = frame.find("\x1b[K", pos);
    if (end == std::string::npos) {
      ADD_FAILURE() << "row without erase-to-end";
      break;
    }
    rows.push_back(frame.substr(pos, end - pos));
    pos = end + 3;
  }
  return rows;
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(WriteFrame, PositionsEveryRow) {
  std::string buf = "keep";
  writeFrame(buf, 10, 4, {"ab", "0123456789abc", "x"});
  ASSERT_EQ(buf.substr(0, 4 + kClear.size()), "keep" + kClear);
  const auto rows = rowsOf(buf, 4 + kClear.size());
  // Content width is one less than the console: the last column stays empty.
  EXPECT_EQ(rows,
            (std::vector<std::string>{"ab" + blanks(7), "01234567…", "x" + blanks(8), blanks(9)}));
}

TEST(WriteFrame, DropsLinesPastTheLastRow) {
  std::string buf;
  writeFrame(buf, 5, 2, {"a", "b", "c", "d"});
  EXPECT_EQ(buf, kClear + "\x1b[1;1Ha   \x1b[K\x1b[2;1Hb   \x1b[K");
}

TEST(WriteFrame, OneColumnConsoleUsesWidthOne) {
  std::string buf;
  writeFrame(buf, 1, 2, {"abc"});
  EXPECT_EQ(buf, kClear + "\x1b[1;1H" + fitLine("abc", 1) + "\x1b[K\x1b[2;1H \x1b[K");
  EXPECT_EQ(displayWidth(fitLine("abc", 1)), 1);
}

TEST(WriteFrame, NothingForEmptyConsole) {
  for (auto [w, h] : {std::pair{0, 8}, std::pair{80, 0}, std::pair{-1, -1}}) {
    std::string buf = "x";
    writeFrame(buf, w, h, {"line"});
    EXPECT_EQ(buf, "x") << w << "x" << h;
  }
}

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

INSTANTIATE_TEST_SUITE_P(Table, TooSmallTest,
                         ::testing::Values(NoticeCase{"ContentWidth29", 30, 8},
                                           NoticeCase{"Height7", 80, 7}, NoticeCase{"Tiny", 30, 4}),
                         [](const ::testing::TestParamInfo<NoticeCase>& row) {
                           return std::string(row.param.name);
                         });

TEST(ComposeFrame, NarrowNoticeLineScrollsWithTheMarquee) {
  App app;
  app.marqueeFrame = 3;
  const std::string frame = composeFrame(app, 20, 8);
  const auto rows = rowsOf(frame, kHide.size() + kClear.size());
  ASSERT_EQ(rows.size(), 8U);
  // 19 content columns from column 3 of the 24-column line.
  EXPECT_EQ(rows[2], "ize to at least 30x");
}

// Header, body and footer as composeFrame should have stacked them, computed
// with the marquee set as it is during the frame.
std::vector<std::string> expectedRows(App& app, int width, int height) {
  const int content = width - 1;
  app.marquee = Marquee{app.marqueeFrame, content < 100};
  std::vector<std::string> lines = headerLines(app, content);
  const int body = std::max(height - static_cast<int>(lines.size()) - 1, 1);
  std::vector<std::string> rows;
  if (app.detail) {
    rows = renderDetailBody(app, content, body);
  } else if (app.mode == Mode::line) {
    rows = renderLineBody(app, content, body);
  } else {
    rows = renderSheetBody(app, content, body);
  }
  lines.insert(lines.end(), rows.begin(), rows.end());
  lines.push_back(footerLine(app, content));
  std::vector<std::string> fitted;
  for (int i = 0; i < height; ++i) {
    fitted.push_back(fitLine(
        i < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(i)] : "", content,
        app.marquee));
  }
  return fitted;
}

App appWithNodes(int count) {
  App app;
  app.loading = false;
  for (int i = 0; i < count; ++i) {
    komari::Node node;
    node.UUID = "uuid-" + std::to_string(i);
    node.Name = "node-" + std::to_string(i);
    app.snapshot.Nodes.push_back(node);
  }
  return app;
}

struct LayoutCase {
  const char* name;
  int width, height;
  bool detail;
  Mode mode;
  // Shown as its row name in test listings.
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class FrameLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FrameLayoutTest, StacksHeaderBodyFooter) {
  const auto& c = GetParam();
  App app = appWithNodes(3);
  app.detail = c.detail;
  app.mode = c.mode;
  const std::string frame = composeFrame(app, c.width, c.height);
  ASSERT_EQ(frame.substr(0, kHide.size() + kClear.size() + 6), kHide + kClear + "\x1b[1;1H");
  const auto rows = rowsOf(frame, kHide.size() + kClear.size());
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.height));
  for (const auto& row : rows) EXPECT_EQ(displayWidth(row), c.width - 1);
  // composeFrame stamped the frame's time; the same state gives the same lines.
  EXPECT_NE(app.frameTime, base::Time{});
  EXPECT_EQ(rows, expectedRows(app, c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameLayoutTest,
    ::testing::Values(LayoutCase{"Smallest31x8", 31, 8, false, Mode::sheet},
                      LayoutCase{"Sheet120x40", 120, 40, false, Mode::sheet},
                      LayoutCase{"Line120x40", 120, 40, false, Mode::line},
                      LayoutCase{"Detail120x40", 120, 40, true, Mode::sheet},
                      LayoutCase{"DetailIgnoresMode", 100, 30, true, Mode::line},
                      LayoutCase{"Narrow60x20", 60, 20, false, Mode::line}),
    [](const ::testing::TestParamInfo<LayoutCase>& row) { return std::string(row.param.name); });

// Counts the writes and keeps the last one.
class RecordingConsole : public testing::NullConsole {
 public:
  TerminalSize size{31, 8};
  int writes = 0;
  std::string last;
  TerminalSize terminalSize() override { return size; }
  void write(std::string_view bytes) override {
    ++writes;
    last = std::string(bytes);
  }
};

TEST(Render, MeasuresAndWritesOnce) {
  App app = appWithNodes(2);
  RecordingConsole console;
  console.size = {29, 8};
  render(app, console);
  EXPECT_EQ(console.writes, 1);
  EXPECT_EQ(rowsOf(console.last, kHide.size() + kClear.size()), noticeRows(28, 8));

  console.size = {90, 24};
  render(app, console);
  EXPECT_EQ(console.writes, 2);
  EXPECT_EQ(rowsOf(console.last, kHide.size() + kClear.size()).size(), 24U);
}

}  // namespace
}  // namespace tarn::tui
