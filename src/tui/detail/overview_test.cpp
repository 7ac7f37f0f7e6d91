/*
 * Checks the cards of the Overview tab and the usage line they share. The OverviewTab tests change
 * a Subject, build the sections through overviewSections and compare titles or whole lines, bars
 * included. The last test calls detailUsageLine directly, because only there is colour switched
 * on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/detail/overview.hpp"
#include "tui/detail/detail_testing.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;

namespace {

using testing::find;
using testing::kGiB;
using testing::Subject;
using testing::titles;
using Lines = std::vector<std::string>;

// The "Seen" line prints a full date and time, so the zone is fixed to UTC before each test.
class OverviewTab : public ::testing::Test {
 protected:
  void SetUp() override { testing::useUTC(); }
  Subject subject;
};

// The limit must be positive to add the fifth card: one byte is enough, while zero and a negative
// number count as no limit.
TEST_F(OverviewTab, SectionsDependOnTheTrafficLimit) {
  struct Row {
    const char* name;
    std::int64_t limit;
    Lines want;
  };
  const Lines four{"Health", "Resources", "Network", "Placement"};
  Lines five = four;
  five.push_back("Traffic Limit");
  const Row rows[] = {
      {"no limit", 0, four},
      {"negative limit", -5, four},
      {"one byte", 1, five},
      {"100 GiB", 100 * kGiB, five},
  };
  for (const Row& r : rows) {
    subject.node.TrafficLimit = r.limit;
    EXPECT_EQ(titles(overviewSections(subject.input())), r.want) << r.name;
  }
}

// Covers every card for an online node. The sample has no swap total, so its Swap line shows an
// empty bar and a dash instead of a share.
TEST_F(OverviewTab, LinesOfALiveNode) {
  subject.node.TrafficLimit = 100 * kGiB;
  subject.node.TrafficLimitType = "sum";
  const auto sections = overviewSections(subject.input());
  EXPECT_EQ(find(sections, "Health").Lines,
            (Lines{" Status  ● ONLINE", " Seen    2026-07-17 01:02:03", " Uptime  3d 4h",
                   " Load    0.50 0.25 0.10"}));
  EXPECT_EQ(find(sections, "Resources").Lines,
            (Lines{" CPU    12.5% ●·········  12.5%",
                   " RAM    25.0% ●●●·······  2.00 GiB/8.00 GiB",
                   " Disk   50.0% ●●●●●·····  50.0 GiB/100 GiB",
                   " Swap    0.0% ··········  -"}));
  EXPECT_EQ(find(sections, "Network").Lines,
            (Lines{" Now     ↑ 1.50 KiB/s", "         ↓ 10.0 MiB/s", " Total   ↑ 10.0 GiB",
                   "         ↓ 15.0 GiB"}));
  EXPECT_EQ(find(sections, "Placement").Lines,
            (Lines{" Region  DE", " Group   prod", " Tags    web;eu", " OS      Debian 12"}));
  EXPECT_EQ(find(sections, "Traffic Limit").Lines,
            (Lines{" Used   25.0% ●●●·······  25.0%", " Limit   100 GiB", " Type    sum"}));
}

TEST_F(OverviewTab, AbsentStatusShowsOfflineZeros) {
  // A default status stands for a node that has not reported: it is offline and all its figures
  // are zero.
  subject.status = komari::Status{};
  // Clears the fallback as well, so no memory total is left and the RAM line ends in a dash.
  subject.node.MemTotal = 0;
  const auto sections = overviewSections(subject.input());
  EXPECT_EQ(find(sections, "Health").Lines,
            (Lines{" Status  ● OFFLINE", " Seen    -", " Uptime  0s", " Load    0.00 0.00 0.00"}));
  EXPECT_EQ(find(sections, "Resources").Lines[1], " RAM     0.0% ··········  -");
  // The node's disk total still gives the disk line its total.
  EXPECT_EQ(find(sections, "Resources").Lines[2], " Disk    0.0% ··········  0 B/100 GiB");
}

// ASCII mode affects the texts from the server, the arrows and the bar cells, while the status dot
// stays as it is.
TEST_F(OverviewTab, AsciiModeKeepsTheStatusDotButSanitisesServerTexts) {
  subject.style.ASCII = true;
  // Nothing of this text survives in ASCII mode, so the region counts as blank and shows a dash.
  subject.node.Region = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // a flag emoji only
  subject.node.Group = "g\xC3\xBCn";                          // u with diaeresis
  // Only the escape character is replaced; the harmless rest of the sequence stays readable as
  // "[31mb".
  subject.node.Tags = "a\x1b[31mb";
  const auto sections = overviewSections(subject.input());
  EXPECT_EQ(find(sections, "Health").Lines[0], " Status  ● ONLINE");
  EXPECT_EQ(find(sections, "Placement").Lines,
            (Lines{" Region  -", " Group   g?n", " Tags    a?[31mb", " OS      Debian 12"}));
  EXPECT_EQ(find(sections, "Network").Lines[0], " Now     up 1.50 KiB/s");
  EXPECT_EQ(find(sections, "Network").Lines[1], "         down 10.0 MiB/s");
  EXPECT_EQ(find(sections, "Resources").Lines[0], " CPU    12.5% =.........  12.5%");
}

// The region carries a title sequence ended by a bell, and the limit type a clear-screen sequence.
// The limit of one byte is there only so that the Traffic Limit card, and with it the type, is
// built.
TEST_F(OverviewTab, EscapeSequencesFromTheServerNeverPassThrough) {
  subject.node.Region = "x\x1b]0;title\x07y";
  subject.node.TrafficLimit = 1;
  subject.node.TrafficLimitType = "\x1b[2J";
  for (const DetailSection& s : overviewSections(subject.input())) {
    for (const std::string& line : s.Lines) {
      EXPECT_EQ(line.find('\x1b'), std::string::npos) << s.Title << ": " << line;
      EXPECT_EQ(line.find('\x07'), std::string::npos) << s.Title << ": " << line;
    }
  }
}

TEST_F(OverviewTab, BlankPlacementTextsShowADash) {
  subject.node.Region = "   ";
  subject.node.Group = "";
  subject.node.Tags = " \n ";  // a line feed is shown as a blank
  subject.node.OS = "";
  EXPECT_EQ(find(overviewSections(subject.input()), "Placement").Lines,
            (Lines{" Region  -", " Group   -", " Tags    -", " OS      -"}));
}

// An empty type counts like "sum", and case does not matter for the calculation, as "DOWN" shows.
TEST_F(OverviewTab, TrafficShareFollowsTheLimitType) {
  struct Row {
    const char* type;
    const char* want;
  };
  // Up 10 GiB, down 15 GiB, limit 100 GiB.
  const Row rows[] = {
      {"sum", " Used   25.0% ●●●·······  25.0%"},  {"", " Used   25.0% ●●●·······  25.0%"},
      {"up", " Used   10.0% ●·········  10.0%"},   {"DOWN", " Used   15.0% ●●········  15.0%"},
      {"max", " Used   15.0% ●●········  15.0%"},  {"min", " Used   10.0% ●·········  10.0%"},
  };
  subject.node.TrafficLimit = 100 * kGiB;
  for (const Row& r : rows) {
    subject.node.TrafficLimitType = r.type;
    // Holds a section of its own, since the vector it is taken from is a temporary that ends with
    // this statement.
    const auto limit = find(overviewSections(subject.input()), "Traffic Limit");
    // Stops the test here if lines are missing, before the indexes below would read past the end.
    ASSERT_EQ(limit.Lines.size(), 3u) << r.type;
    EXPECT_EQ(limit.Lines[0], r.want) << r.type;
    // The type is printed as the server wrote it, capitals included. *r.type is the first
    // character, which is zero for an empty string, and then a dash is expected.
    EXPECT_EQ(limit.Lines[2], std::string(" Type    ") + (*r.type ? r.type : "-")) << r.type;
  }
}

// The colour covers just the bar and is reset before the value: cyan at 50%, red at 95%. Labels
// with and without a leading blank give the same layout, because the label is trimmed.
TEST(DetailUsageLine, ColoursTheBarUnlessNoColor) {
  const Style colour{false, false};
  EXPECT_EQ(detailUsageLine(colour, " RAM", "1 B/2 B", 50),
            " RAM    50.0% \x1b[36m●●●●●·····\x1b[0m  1 B/2 B");
  // 95% of ten cells is 9.5 and rounds up, so the bar is already full.
  EXPECT_EQ(detailUsageLine(colour, "CPU", "95.0%", 95),
            " CPU    95.0% \x1b[31m●●●●●●●●●●\x1b[0m  95.0%");
  EXPECT_EQ(detailUsageLine(Style{false, true}, " Swap", "-", 0), " Swap    0.0% ··········  -");
}

}  // namespace
}  // namespace tarn::tui::detail
