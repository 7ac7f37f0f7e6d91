/*
 * These tests pin the exact text and order of the ping tab's sections. Most of them fill a shared
 * Subject with a status, a cache entry and a window index, run pingSections on its input, and look
 * sections up by title. The line and value builders are also called directly, where a limit, a
 * name width or an average matters. Expected strings include the padding, so a change to a format
 * string in the builders shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/detail/ping.hpp"
#include "tui/detail/detail_testing.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;

namespace {

using testing::find;
using testing::Subject;
using testing::titles;
using testing::utc;
using Lines = std::vector<std::string>;

komari::Ping ping(const char* name, double latest, double avg, double loss) {
  komari::Ping p;
  p.Name = name;
  p.Latest = latest;
  p.Avg = avg;
  p.Loss = loss;
  return p;
}

// The five figures run avg, min, max, loss, total. Four of them are doubles in a row, so a swapped
// pair would still compile.
komari::PingTask task(const char* name, double avg, double min, double max, double loss,
                      std::int64_t total) {
  komari::PingTask t;
  t.Name = name;
  t.Avg = avg;
  t.Min = min;
  t.Max = max;
  t.Loss = loss;
  t.Total = total;
  return t;
}

// Only Value is set, which is the one record field the ping tab reads.
std::vector<komari::PingRecord> records(std::initializer_list<double> values) {
  std::vector<komari::PingRecord> out;
  for (double v : values) {
    komari::PingRecord r;
    r.Value = v;
    out.push_back(r);
  }
  return out;
}

// GoogleTest builds a new fixture for each test, so changes to subject don't carry over. The time
// zone is set first because the Window section prints From as a date and time, which the tests
// compare as UTC.
class PingTab : public ::testing::Test {
 protected:
  void SetUp() override { testing::useUTC(); }
  Subject subject;
};

TEST_F(PingTab, RealtimeLinesAreSortedByKeyAndNamedByTheirTask) {
  // The keys are given out of order to show that the map sorts them. The entry under "a" has a
  // blank name and must show its key instead.
  subject.status.Ping = {{"b", ping("Beta", 31, 33.4, 1.6)},
                         {"a", ping("  ", 12, 12.6, 0)},
                         {"c", ping("Hong Kong Telecom", -1, 250.4, 100)}};
  // The long name keeps nine characters plus the ellipsis, ten columns in all. 12.6 rounds to 13
  // and 250.4 to 250, and a latency of -1 is printed like any other number.
  EXPECT_EQ(realtimePingLines(subject.style, 5, subject.status),
            (Lines{" a          now   12 avg   13 loss 0.0%",
                   " Beta       now   31 avg   33 loss 1.6%",
                   " Hong Kong… now   -1 avg  250 loss 100.0%"}));
  EXPECT_EQ(realtimePingLines(subject.style, 2, subject.status).size(), 2u);
  EXPECT_TRUE(realtimePingLines(subject.style, 0, subject.status).empty());
  EXPECT_TRUE(realtimePingLines(subject.style, 5, komari::Status{}).empty());
}

TEST_F(PingTab, NameFieldIsTenColumns) {
  // Wide characters are cut and padded by display columns, so the figures
  // after the name line up.
  subject.status.Ping = {{"1", ping("東京東京東京", 1, 1, 0)}, {"2", ping("Zürich", 1, 1, 0)}};
  // Four wide characters and the ellipsis take nine columns, so one blank fills the field and a
  // second separates it from "now". "Zürich" takes six columns and gets four blanks plus the
  // separator.
  EXPECT_EQ(realtimePingLines(subject.style, 5, subject.status),
            (Lines{" 東京東京…  now    1 avg    1 loss 0.0%",
                   " Zürich     now    1 avg    1 loss 0.0%"}));
}

TEST_F(PingTab, SectionListsPerWindowAndState) {
  // The lambda is called on the spot, so the status can be filled in and still be const.
  const komari::Status withPing = [] {
    komari::Status s = testing::sampleStatus();
    s.Ping = {{"1", ping("CT", 30, 31, 0.5)}};
    return s;
  }();
  struct Row {
    const char* name;
    int window;
    bool loading;
    bool err;
    int tasks;
    int recordCount;
    int recentWithPing;
    Lines want;
  };
  // Each row gives a window index, the fetch flags, the numbers of tasks, records and recent
  // samples, and the titles expected in order. Index 0 is the realtime window and 3 is 7d.
  const Row rows[] = {
      {"realtime, nothing at all", 0, false, false, 0, 0, 0, {"Window", "Realtime Ping"}},
      {"realtime ignores loading and errors", 0, true, true, 0, 0, 0,
       {"Window", "Realtime Ping"}},
      {"realtime with recent ping data", 0, false, false, 0, 0, 3,
       {"Window", "Realtime Ping", "Latency Spark", "Loss Spark"}},
      {"7d before any fetch", 3, false, false, 0, 0, 0, {"Window", "Realtime Ping", "History Ping"}},
      {"7d loading with an earlier reply", 3, true, false, 2, 4, 0,
       {"Window", "Realtime Ping", "Status", "History Ping", "Loss", "Latency Spark"}},
      {"7d failed", 3, false, true, 0, 0, 0,
       {"Window", "Realtime Ping", "Error", "History Ping"}},
      {"7d records without tasks", 3, false, false, 0, 4, 0,
       {"Window", "Realtime Ping", "History Ping", "Latency Spark"}},
      {"7d tasks without records", 3, false, false, 2, 0, 0,
       {"Window", "Realtime Ping", "History Ping", "Loss"}},
  };
  for (const Row& r : rows) {
    subject.window = r.window;
    // The entry starts fresh for each row; otherwise tasks, samples or an error of the row before
    // would leak into this one.
    subject.entry = NodeDetail{};
    subject.entry.Loading = r.loading;
    if (r.err) subject.entry.Err = base::Error("ping records: boom");
    for (int i = 0; i < r.tasks; ++i) subject.entry.Ping.Tasks.push_back(task("t", 1, 1, 1, 0, 1));
    // Default records are enough, since only titles are compared and the builder just asks whether
    // there are records.
    subject.entry.Ping.Records = std::vector<komari::PingRecord>(
        static_cast<std::size_t>(r.recordCount));
    for (int i = 0; i < r.recentWithPing; ++i) {
      subject.entry.Recent.Records.push_back(withPing);
      subject.entry.Recent.Records.back().Time = utc(2026, 7, 17, 0, i, 0);
    }
    // The row name is printed on failure, as the loop shares one assertion.
    EXPECT_EQ(titles(pingSections(subject.input())), r.want) << r.name;
  }
}

TEST_F(PingTab, RealtimeSparksCountTheSamplesThatCarryPings) {
  komari::Status a = testing::sampleStatus();
  a.Time = utc(2026, 7, 17, 0, 0, 0);
  // The two tasks average to latency 20 and loss 2.
  a.Ping = {{"1", ping("x", 10, 0, 0)}, {"2", ping("y", 30, 0, 4)}};
  komari::Status quiet = a;
  quiet.Time = utc(2026, 7, 17, 0, 0, 1);
  // A sample without pings must be left out of the series, not counted as zero.
  quiet.Ping.clear();
  komari::Status b = a;
  b.Time = utc(2026, 7, 17, 0, 0, 2);
  // A single task gives latency 50 and loss 2, so the loss series is flat while the latency series
  // rises.
  b.Ping = {{"1", ping("x", 50, 0, 2)}};
  subject.entry.Recent.Records = {a, quiet, b};
  // The live status has no pings: three samples with it, two with pings.
  const auto sections = pingSections(subject.input());
  EXPECT_EQ(find(sections, "Realtime Ping").Lines, (Lines{" No realtime ping data."}));
  // The series 20, 50 spans the lowest to the highest level. The loss series 2, 2 has no spread
  // and stays at the lowest.
  EXPECT_EQ(find(sections, "Latency Spark").Lines, (Lines{" ▁█", " Samples 2"}));
  EXPECT_EQ(find(sections, "Loss Spark").Lines, (Lines{" ▁▁", " Samples 2"}));
  const std::vector<komari::Status> samples = {a, quiet, b};
  EXPECT_EQ(realtimePingStatusValues(samples, [](const komari::Ping& p) { return p.Latest; }),
            (std::vector<double>{20, 50}));
}

TEST_F(PingTab, HistoryCardsListTheFirstTasks) {
  subject.window = 3;
  subject.entry.Ping.From = utc(2026, 7, 10, 1, 2, 0);
  // Six tasks are one more than the cards list. The Window section still counts six, and the third
  // has no name so that the dash is covered.
  subject.entry.Ping.Tasks = {task("Hong Kong Telecom", 31.6, 29, 80, 1.26, 2016),
                              task("CT", 12, 11, 14, 0, 100),
                              task("", 1, 1, 1, 0, 1),
                              task("d", 1, 1, 1, 0, 1),
                              task("e", 1, 1, 1, 0, 1),
                              task("f", 1, 1, 1, 0, 1)};
  // The record of -1 stays in the series, so the spark counts four samples.
  subject.entry.Ping.Records = records({10, 20, -1, 40});
  const auto sections = pingSections(subject.input());
  EXPECT_EQ(find(sections, "Window").Lines,
            (Lines{" Range   7d", " Tasks   6", " Records 4", " From    07-10 01:02"}));
  const Lines history = find(sections, "History Ping").Lines;
  ASSERT_EQ(history.size(), 5u);
  // 31.6 rounds to 32 in the whole-number fields.
  EXPECT_EQ(history[0], " Hong Kong… avg   32 min   29 max   80");
  EXPECT_EQ(history[1], " CT         avg   12 min   11 max   14");
  EXPECT_EQ(history[2], " -          avg    1 min    1 max    1");
  const Lines loss = find(sections, "Loss").Lines;
  ASSERT_EQ(loss.size(), 5u);
  // Loss keeps one decimal, so 1.26 becomes 1.3.
  EXPECT_EQ(loss[0], " Hong Kong… loss 1.3% total 2016");
  // The fifth and last line belongs to task "e"; "f" is cut off.
  EXPECT_EQ(loss[4], " e          loss 0.0% total 1");
  const DetailSection spark = find(sections, "Latency Spark");
  ASSERT_EQ(spark.Lines.size(), 2u);
  EXPECT_EQ(spark.Lines[1], " Samples 4");
}

TEST_F(PingTab, RecordsWithoutTasks) {
  subject.window = 3;
  subject.entry.Ping.Records = records({1, 2, 3});
  const auto sections = pingSections(subject.input());
  EXPECT_EQ(find(sections, "History Ping").Lines,
            (Lines{" Records 3", " Tasks   unavailable"}));
  // The spark needs records only, so it appears although the tasks are unavailable.
  EXPECT_EQ(find(sections, "Latency Spark").Lines[1], " Samples 3");
}

TEST_F(PingTab, StateCards) {
  // A window other than realtime is needed, because the realtime branch returns before the state
  // cards are built.
  subject.window = 4;
  // Loading and error are set together to show that neither hides the other, nor the card for the
  // empty history.
  subject.entry.Loading = true;
  subject.entry.Err = base::Error("ping records: context deadline exceeded");
  const auto sections = pingSections(subject.input());
  EXPECT_EQ(find(sections, "Status").Lines,
            (Lines{" Loading ping records...", " Press d to force reload."}));
  EXPECT_EQ(find(sections, "Error").Lines,
            (Lines{" ping records: context deadline exceeded", " Press d to retry."}));
  EXPECT_EQ(find(sections, "History Ping").Lines,
            (Lines{" No ping history yet.", " Press d to load details."}));
}

TEST(SparkSection, EmptyAndLongSeries) {
  // The first flag selects ASCII levels and the second turns escape codes off.
  const Style plain{false, true};
  const DetailSection empty = sparkSection(plain, "Latency Spark", {});
  EXPECT_EQ(empty.Title, "Latency Spark");
  EXPECT_EQ(empty.Lines, (Lines{" -", " Samples 0"}));
  EXPECT_FALSE(empty.Chart.has_value());
  std::vector<double> many(500);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i % 7);
  // ASCII levels take one byte each, so size() in bytes can stand for the number of columns. The
  // 500 values are cut to 36 levels, but the count still says 500.
  const DetailSection full = sparkSection(Style{true, true}, "Loss Spark", many);
  ASSERT_EQ(full.Lines.size(), 2u);
  EXPECT_EQ(full.Lines[0].size(), 37u);  // one space and 36 ASCII levels
  EXPECT_EQ(full.Lines[1], " Samples 500");
}

}  // namespace
}  // namespace tarn::tui::detail
