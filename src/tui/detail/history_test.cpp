/*
 * Pins down which cards the history tab builds, in what order, and with what text and chart
 * values. The HistoryTab tests change fields of a shared Subject, pass its input to
 * historySections and look up the resulting cards by title. Two further tests call
 * summarizeStatusWithTotals and realtimeStatusRecords directly, where edge cases are easier to set
 * up than through a whole tab. Many expected figures rest on the defaults of Subject, such as its
 * live status and its node's memory and disk totals, so changing those defaults changes the
 * results here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/detail/history.hpp"
#include "tui/detail/detail_testing.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;

namespace {

using testing::find;
using testing::kGiB;
using testing::Subject;
using testing::titles;
using testing::utc;
using Lines = std::vector<std::string>;

// The order counts, because whole title lists are compared.
const Lines kMetricTitles{"CPU Chart",         "RAM Chart",     "Disk Chart",
                          "Net Out Chart",     "Net In Chart",  "Connections Chart",
                          "Process Chart"};

// The leading space marks the one title that takes the label: "Realtime" turns " Load" into
// "Realtime Load", while the other three are added unchanged.
Lines metricTitles(const std::string& label) {
  Lines out = kMetricTitles;
  for (const char* t : {" Load", "Network", "Runtime", "Current"}) {
    out.push_back(t[0] == ' ' ? label + t : t);
  }
  return out;
}

// Takes the first list by value, so it can be extended without changing the caller's.
Lines concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

komari::Status sample(int minute, double cpu) {
  komari::Status s;
  s.Time = utc(2026, 7, 17, 1, minute, 0);
  s.CPU = cpu;
  s.RAM = 1 * kGiB;
  s.Disk = 10 * kGiB;
  s.NetOut = 1000;
  s.NetIn = 2000;
  s.Connections = 10;
  s.Process = 100;
  s.Load = 0.5;
  return s;
}

class HistoryTab : public ::testing::Test {
 protected:
  // The expected labels are fixed text, so the time zone has to be set before each test; otherwise
  // they would depend on the machine's zone.
  void SetUp() override { testing::useUTC(); }
  // GoogleTest builds a new fixture for every test, so changes made here don't leak from one test
  // to the next; rows within one test do share it.
  Subject subject;
};

// Covers each path of historySections: realtime charts whatever is fetched, longer windows need
// load records, and the state cards follow the charts but precede the no-history hint.
TEST_F(HistoryTab, SectionListsPerWindowAndState) {
  const base::Error failure("ping records: deadline exceeded");
  struct Row {
    const char* name;
    int window;
    bool loading;
    bool err;
    int loadRecords;
    int recentRecords;
    Lines want;
  };
  const Row rows[] = {
      {"realtime before any fetch", 0, false, false, 0, 0,
       concat(metricTitles("Realtime"), {"Window"})},
      {"realtime ignores load records", 0, false, false, 3, 2,
       concat(metricTitles("Realtime"), {"Window"})},
      {"realtime while loading with an error", 0, true, true, 0, 2,
       concat(metricTitles("Realtime"), {"Window", "Status", "Error"})},
      {"4h before any fetch", 1, false, false, 0, 0, {"Window", "History"}},
      {"4h loading the first time", 1, true, false, 0, 0, {"Window", "Status", "History"}},
      {"4h failed without records", 1, false, true, 0, 4, {"Window", "Error", "History"}},
      {"4h with records and a failed ping request", 1, false, true, 5, 4,
       concat(metricTitles("History"), {"Window", "Error"})},
      {"30d reloading keeps the charts", 4, true, false, 5, 0,
       concat(metricTitles("History"), {"Window", "Status"})},
  };
  for (const Row& r : rows) {
    subject.window = r.window;
    // The rows share one subject, so without this reset the records and the error of earlier rows
    // would pile up in later ones.
    subject.entry = NodeDetail{};
    subject.entry.Loading = r.loading;
    if (r.err) subject.entry.Err = failure;
    for (int i = 0; i < r.loadRecords; ++i) subject.entry.Load.Records.push_back(sample(i, 1));
    for (int i = 0; i < r.recentRecords; ++i) {
      subject.entry.Recent.Records.push_back(sample(i, 2));
    }
    // Comparing the complete list also catches a surplus card or a changed order, not just a
    // missing one.
    EXPECT_EQ(titles(historySections(subject.input())), r.want) << r.name;
  }
}

TEST_F(HistoryTab, StateCardLines) {
  subject.window = 1;
  subject.entry.Loading = true;
  // The message ends in an escape sequence that would clear a terminal if it were printed as is.
  subject.entry.Err = base::Error("load records: rpc error -32603: boom\x1b[2J");
  // Recent records alone don't give a 4h window anything to chart, yet the Window card still
  // counts them.
  subject.entry.Recent.Records = {sample(1, 1), sample(2, 2)};
  subject.entry.Load.From = utc(2026, 7, 16, 21, 5, 0);
  subject.entry.Load.To = utc(2026, 7, 17, 1, 5, 59);
  const auto sections = historySections(subject.input());
  // Seconds are cut off, not rounded: 01:05:59 is shown as 01:05.
  EXPECT_EQ(find(sections, "Window").Lines,
            (Lines{" Range   4h", " Records load 0 recent 2", " From    07-16 21:05",
                   " To      07-17 01:05"}));
  EXPECT_EQ(find(sections, "Status").Lines,
            (Lines{" Loading records...", " Press d to force reload."}));
  const Lines err = find(sections, "Error").Lines;
  ASSERT_EQ(err.size(), 2u);
  // Only the start of the line is fixed, which leaves open what the rest of the escape sequence
  // turns into; the next check merely demands that the escape byte is gone.
  EXPECT_EQ(err[0].rfind(" load records: rpc error -32603: boom", 0), 0u) << err[0];
  EXPECT_EQ(err[0].find('\x1b'), std::string::npos);
  EXPECT_EQ(err[1], " Press d to retry.");
  EXPECT_EQ(find(sections, "History").Lines,
            (Lines{" No load history yet.", " Press d to load details."}));
}

TEST_F(HistoryTab, RealtimeBeforeAnyFetchChartsTheLiveStatusAlone) {
  const auto sections = historySections(subject.input());
  // Seven charts and four summary cards, plus the Window card; neither loading nor an error adds
  // one here.
  ASSERT_EQ(sections.size(), 12u);
  EXPECT_EQ(find(sections, "Window").Lines,
            (Lines{" Range   realtime", " Records load 0 recent 0", " From    -", " To      -"}));
  EXPECT_EQ(find(sections, "Current").Lines,
            (Lines{" Samples 1", " Seen    2026-07-17 01:02:03", " Net now ↑ 1.50 KiB/s",
                   "         ↓ 10.0 MiB/s"}));
  const DetailSection cpu = find(sections, "CPU Chart");
  ASSERT_TRUE(cpu.Chart.has_value());
  EXPECT_TRUE(cpu.Lines.empty());
  // The single point is the CPU value of Subject's live status, so both ends of the time range
  // carry its time as well.
  EXPECT_EQ(cpu.Chart->Values, (std::vector<double>{12.5}));
  EXPECT_EQ(cpu.Chart->From, "07-17 01:02");
  EXPECT_EQ(cpu.Chart->To, "07-17 01:02");
  EXPECT_EQ(cpu.Chart->Unit, "%");
}

TEST_F(HistoryTab, ChartsCarryOneValuePerSampleWithUnitsAndTimeRange) {
  subject.window = 4;
  komari::Status untimed = sample(0, 30);
  untimed.Time = {};
  // Samples without a time stand at both ends, so the range has to skip inward from each side
  // while the charts still get four points.
  subject.entry.Load.Records = {untimed, sample(5, 10), sample(6, 20), untimed};
  subject.entry.Load.Records[1].RAMTotal = 2 * kGiB;  // 50 % of its own total
  const auto sections = historySections(subject.input());
  struct Row {
    const char* title;
    const char* unit;
    std::vector<double> values;
  };
  // The node has 8 GiB of memory and 100 GiB of disk.
  const Row rows[] = {
      {"CPU Chart", "%", {30, 10, 20, 30}},
      {"RAM Chart", "%", {12.5, 50, 12.5, 12.5}},
      {"Disk Chart", "%", {10, 10, 10, 10}},
      {"Net Out Chart", "B/s", {1000, 1000, 1000, 1000}},
      {"Net In Chart", "B/s", {2000, 2000, 2000, 2000}},
      {"Connections Chart", "", {10, 10, 10, 10}},
      {"Process Chart", "", {100, 100, 100, 100}},
  };
  for (const Row& r : rows) {
    const DetailSection s = find(sections, r.title);
    ASSERT_TRUE(s.Chart.has_value()) << r.title;
    EXPECT_EQ(s.Chart->Unit, r.unit) << r.title;
    EXPECT_EQ(s.Chart->Values, r.values) << r.title;
    // The range runs from the first to the last sample that has a time.
    EXPECT_EQ(s.Chart->From, "07-17 01:05") << r.title;
    EXPECT_EQ(s.Chart->To, "07-17 01:06") << r.title;
  }
}

// Here neither end of the range is ever set, so the labels come from an empty time, while the
// chart itself is still built.
TEST_F(HistoryTab, ChartsWithoutAnyTimedSampleShowDashes) {
  subject.window = 2;
  komari::Status untimed = sample(0, 1);
  untimed.Time = {};
  subject.entry.Load.Records = {untimed, untimed};
  const DetailSection cpu = find(historySections(subject.input()), "CPU Chart");
  ASSERT_TRUE(cpu.Chart.has_value());
  EXPECT_EQ(cpu.Chart->From, "-");
  EXPECT_EQ(cpu.Chart->To, "-");
}

// Two samples keep the means easy to check: CPU is (10 + 30) / 2 = 20, RAM is (25 + 12.5) / 2 =
// 18.75 and prints as 18.8, and load is (1.25 + 0.75) / 2 = 1.00.
TEST_F(HistoryTab, SummaryCards) {
  subject.window = 1;
  komari::Status a = sample(1, 10);
  a.RAMTotal = 4 * kGiB;  // 25 %
  // Together with 1024 in the second sample this straddles the change of unit: the mean stays in
  // B/s while the maximum prints as 1.00 KiB/s.
  a.NetOut = 1023;
  a.NetIn = 0;
  a.Load = 1.25;
  a.Connections = 5;
  a.Process = 50;
  komari::Status b = sample(2, 30);
  b.RAMTotal = 0;  // 1 GiB of the node's 8 GiB: 12.5 %
  b.NetOut = 1024;
  // The other sample has 0, so the mean is 1500 bytes, or 1.46 KiB, and the maximum of 3000 bytes
  // is 2.93 KiB.
  b.NetIn = 3000;
  b.Load = 0.75;
  b.Connections = 9;
  b.Process = 62;
  subject.entry.Load.Records = {a, b};
  const auto sections = historySections(subject.input());
  EXPECT_EQ(find(sections, "History Load").Lines,
            (Lines{" CPU  avg 20.0  max 30.0", " RAM  avg 18.8  max 25.0",
                   " Disk avg 10.0  max 10.0", " Load avg 1.00 max 1.25"}));
  // The mean outgoing rate 1023.5 is truncated to 1023 bytes.
  EXPECT_EQ(find(sections, "Network").Lines,
            (Lines{" Out avg 1023 B/s", " Out max 1.00 KiB/s", " In  avg 1.46 KiB/s",
                   " In  max 2.93 KiB/s"}));
  // The averages come from the samples, (5 + 9) / 2 = 7 and (50 + 62) / 2 = 56, but the "now"
  // figures belong to Subject's live status.
  EXPECT_EQ(find(sections, "Runtime").Lines,
            (Lines{" Conn avg 7 max 9", " Conn now TCP 33 UDP 7", " Proc avg 56 max 62",
                   " Proc now 123"}));
  EXPECT_EQ(find(sections, "Current").Lines[0], " Samples 2");
}

// The unknown mark has to appear when either count is negative or UDP exceeds the total. A
// negative UDP count is unknown itself, so that row shows two marks.
TEST_F(HistoryTab, TCPIsTheConnectionsLessTheUDPOnes) {
  const struct {
    const char* name;
    std::int64_t connections;
    std::int64_t udp;
    const char* want;
  } cases[] = {
      {"both counted", 10, 2, " Conn now TCP 8 UDP 2"},
      {"no UDP", 10, 0, " Conn now TCP 10 UDP 0"},
      {"all UDP", 4, 4, " Conn now TCP 0 UDP 4"},
      {"more UDP than connections", 2, 5, " Conn now TCP ? UDP 5"},
      {"negative UDP", 10, -1, " Conn now TCP ? UDP ?"},
      {"negative connections", -10, 2, " Conn now TCP ? UDP 2"},
  };
  for (const auto& c : cases) {
    subject.status.Connections = c.connections;
    subject.status.ConnectionsUDP = c.udp;
    EXPECT_EQ(find(historySections(subject.input()), "Runtime").Lines[1], c.want) << c.name;
  }
}

TEST(SummarizeStatus, EdgeCases) {
  // An empty list must give zeros rather than a division by zero.
  EXPECT_EQ(summarizeStatusWithTotals({}, 100, 100).CPUMax, 0);
  komari::Status neg;
  // Negative input separates the two kinds of figure: the mean keeps -4, while the maximum stays
  // at its starting value of 0.
  neg.CPU = -4;
  neg.Load = -1;
  neg.NetOut = -100;
  neg.Connections = -3;
  neg.RAM = 50;
  neg.Disk = 10;
  const StatusSummary s = summarizeStatusWithTotals({neg}, 0, 0);
  EXPECT_EQ(s.CPUAvg, -4);
  EXPECT_EQ(s.CPUMax, 0);
  EXPECT_EQ(s.LoadMax, 0);
  EXPECT_EQ(s.NetOutMax, 0);
  EXPECT_EQ(s.ConnMax, 0);
  // Both totals 0: the percentages are 0.
  EXPECT_EQ(s.RAMAvg, 0);
  EXPECT_EQ(s.DiskMax, 0);
  // The sample has no totals of its own, so those passed in decide: 50 of 200 and 10 of 40 are
  // both 25 percent.
  const StatusSummary t = summarizeStatusWithTotals({neg}, 200, 40);
  EXPECT_EQ(t.RAMMax, 25);
  EXPECT_EQ(t.DiskAvg, 25);
}

TEST(RealtimeStatusRecords, AppendsTheLiveStatusOnlyWhenItIsNew) {
  komari::Status r1;
  r1.Time = utc(2026, 7, 17, 1, 0, 0);
  r1.CPU = 1;
  komari::Status r2 = r1;
  r2.Time = utc(2026, 7, 17, 1, 0, 1);
  r2.CPU = 2;
  komari::Status liveSameInstant = r2;
  // The same instant written in another zone is the same sample.
  liveSameInstant.Time.time.offsetSeconds = 8 * 3600;
  // A CPU value that differs on purpose shows that equal instants settle the matter before any
  // value is looked at.
  liveSameInstant.CPU = 99;
  komari::Status liveLater = r2;
  liveLater.Time = utc(2026, 7, 17, 1, 0, 3);
  // Without a time the comparison falls back to the values, which still equal those of r2; the
  // next variant changes only NetIn to break that.
  komari::Status untimedEqual = r2;
  untimedEqual.Time = {};
  komari::Status untimedOther = untimedEqual;
  untimedOther.NetIn = 5;
  struct Row {
    const char* name;
    std::vector<komari::Status> recent;
    komari::Status live;
    std::size_t want;
  };
  const Row rows[] = {
      {"no recent statuses", {}, liveLater, 1},
      {"no recent statuses, zero live status", {}, komari::Status{}, 1},
      {"same instant", {r1, r2}, liveSameInstant, 2},
      {"later report", {r1, r2}, liveLater, 3},
      {"untimed live, equal values", {r1, r2}, untimedEqual, 2},
      {"untimed live, other values", {r1, r2}, untimedOther, 3},
      {"only the last recent status counts", {r2, r1}, liveSameInstant, 3},
  };
  for (const Row& r : rows) {
    const auto got = realtimeStatusRecords(r.recent, r.live);
    EXPECT_EQ(got.size(), r.want) << r.name;
    // When a status was appended it must be the live one and stand last. When none was, the size
    // check above is enough.
    if (got.size() == r.recent.size() + 1) {
      EXPECT_EQ(got.back().CPU, r.live.CPU) << r.name;
    }
  }
}

// The last recent status gets the live status's time but has CPU 5. The chart must end in that 5,
// which shows that the recorded sample is kept and the live one is left out.
TEST_F(HistoryTab, RealtimeCountsRecentStatusesWithoutDoublingTheLiveOne) {
  komari::Status recent = sample(2, 5);
  recent.Time = subject.status.Time;
  subject.entry.Recent.Records = {sample(1, 4), recent};
  const auto sections = historySections(subject.input());
  EXPECT_EQ(find(sections, "Current").Lines[0], " Samples 2");
  EXPECT_EQ(find(sections, "Window").Lines[1], " Records load 0 recent 2");
  EXPECT_EQ(find(sections, "CPU Chart").Chart->Values, (std::vector<double>{4, 5}));
}

}  // namespace
}  // namespace tarn::tui::detail
