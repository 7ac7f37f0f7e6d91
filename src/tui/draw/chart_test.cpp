/*
 * Pins down the text charts and sparklines by their exact output, working up from the number
 * helpers (buckets, rows, extremes, labels) to whole lines and charts. Most tests walk a table of
 * named rows and print the name on a mismatch, so one run reports all failing rows. Expected
 * strings are written out by hand, which makes glyph choice, padding and rounding part of the
 * contract. The tests share only two constant styles and a string helper, so they can run in any
 * order.
 */
#include "tui/draw/chart.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tui/draw/text.hpp"

namespace tarn::tui::draw {
namespace {

using Lines = std::vector<std::string>;
using Values = std::vector<double>;

const Style kUnicode{};
const Style kAscii{.ASCII = true};

// Takes a string rather than a char because the Unicode glyphs are several bytes long in UTF-8,
// which the fill constructor of std::string cannot repeat.
std::string repeat(std::string_view glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(glyph);
  return out;
}

TEST(DownsampleValues, AveragesBuckets) {
  struct Row {
    const char* name;
    Values values;
    int n;
    Values want;
  };
  const Values ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Bucket edges are the truncated multiples of count / n. Three values into two give a ratio of
  // 1.5 and edges 0, 1 and 3, so the second bucket averages 6 and 9 to 7.5. The means here are
  // exact in binary, which is why plain equality works.
  const Row rows[] = {
      // Buckets 0-1, 2-4, 5-6 and 7-9.
      {"ten to four", ten, 4, {0.5, 3, 5.5, 8}},
      {"ten to ten", ten, 10, ten},
      {"n above the count copies", {1, 2}, 3, {1, 2}},
      {"ten to one", ten, 1, {4.5}},
      {"three to two", {3, 6, 9}, 2, {3, 7.5}},
      {"n 0", ten, 0, {}},
      {"negative n", ten, -1, {}},
      {"no values", {}, 4, {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(downsampleValues(row.values, row.n), row.want) << row.name;
  }
}

TEST(ChartPointRow, SplitsTheRangeInThirds) {
  struct Row {
    const char* name;
    double v, lo, hi;
    int want;
  };
  // The boundary rows hold exactly because 2 / 3 and 1 / 3 are the same divisions that produce the
  // thresholds. The negative range gives (-1 + 3) / 3, again two thirds, so it lands on top.
  const Row rows[] = {
      {"flat range is the middle", 5, 5, 5, 1},
      {"top", 100, 0, 100, 0},
      {"two thirds is top", 2, 0, 3, 0},
      {"just below two thirds", 1.999, 0, 3, 1},
      {"one third is middle", 1, 0, 3, 1},
      {"just below one third", 0.999, 0, 3, 2},
      {"bottom", 0, 0, 100, 2},
      {"half", 50, 0, 100, 1},
      {"negative range", -1, -3, 0, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(chartPointRow(row.v, row.lo, row.hi), row.want) << row.name;
  }
}

// The scan starts from the first value rather than from zero, so a single value is both ends of
// its range.
TEST(MinMaxFloat, WidensOverTheSeries) {
  const Values v{3, -1, 7, 2};
  const MinMax mm = minMaxFloat(v);
  EXPECT_EQ(mm.lo, -1);
  EXPECT_EQ(mm.hi, 7);
  const Values one{4};
  EXPECT_EQ(minMaxFloat(one).lo, 4);
  EXPECT_EQ(minMaxFloat(one).hi, 4);
}

TEST(CompactNumbers, FormatLikeTheLabels) {
  struct Row {
    const char* name;
    std::string got;
    std::string want;
  };
  // Decimals are chosen before rounding: 9.999 is still below ten, keeps two decimals and prints
  // as 10.00, not 10.0. Negative numbers fail both size checks, so they get two decimals and are
  // never scaled to a larger unit. Scaling stops after four divisions, which leaves 5 * 2^50 at
  // 5120T/s and also ends the loop for infinity.
  const Row rows[] = {
      {"zero", compactFloat(0), "0.00"},
      {"negative gets two decimals", compactFloat(-3), "-3.00"},
      {"large negative", compactFloat(-250), "-250.00"},
      {"below ten", compactFloat(9.5), "9.50"},
      {"rounds to ten with two decimals", compactFloat(9.999), "10.00"},
      {"ten", compactFloat(10), "10.0"},
      {"fifty", compactFloat(50), "50.0"},
      {"hundred", compactFloat(100), "100"},
      {"tie on the binary value rounds to even", compactFloat(0.125), "0.12"},
      {"exact half rounds to even", compactFloat(100.5), "100"},
      {"exact half rounds up to even", compactFloat(101.5), "102"},
      {"not a number", compactFloat(std::nan("")), "NaN"},
      {"infinity", compactFloat(HUGE_VAL), "+Inf"},
      {"negative infinity", compactFloat(-HUGE_VAL), "-Inf"},
      {"infinite rate", compactByteFloat(HUGE_VAL), "+InfT/s"},
      {"bytes", compactByteFloat(5), "5.00B/s"},
      {"bytes below a kibibyte", compactByteFloat(1023), "1023B/s"},
      {"kibibyte", compactByteFloat(1024), "1.00K/s"},
      {"kibibyte and a half", compactByteFloat(1536), "1.50K/s"},
      {"ten mebibytes", compactByteFloat(10 * 1048576.0), "10.0M/s"},
      {"gibibytes", compactByteFloat(300 * 1073741824.0), "300G/s"},
      {"stays in T/s", compactByteFloat(5 * 1125899906842624.0), "5120T/s"},
      {"negative rate", compactByteFloat(-5), "-5.00B/s"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.got, row.want) << row.name;
  }
}

TEST(ChartLabels, WidthAndText) {
  // The widest of the three labels counts, not that of the largest value: 0.00% and 50.0% take
  // five columns, 100% only four. The result is then held within 4 to 10, so the twelve columns of
  // 1.00requests become 10.
  EXPECT_EQ(chartLabelWidth("%", 0, 50, 100), 5);
  EXPECT_EQ(chartLabelWidth("", 1, 2, 3), 4);
  EXPECT_EQ(chartLabelWidth("", 0, 0, 0), 4);
  EXPECT_EQ(chartLabelWidth("requests", 1, 2, 3), 10);
  EXPECT_EQ(chartLabelWidth("B/s", 0, 512, 1024), 7);

  // A positive width pads or clips, with the ellipsis taking one of the columns; width 0 returns
  // the text as it is. B/s selects the scaled byte format instead of being appended.
  EXPECT_EQ(chartValueLabel("%", 5, 50), "50.0%");
  EXPECT_EQ(chartValueLabel("%", 7, 100), "100%   ");
  EXPECT_EQ(chartValueLabel("", 3, 1.5), "1.\u2026");
  EXPECT_EQ(chartValueLabel("B/s", 0, 1536), "1.50K/s");
  EXPECT_EQ(chartValueLabel("", 0, 12), "12.0");
  EXPECT_EQ(chartValueLabel("requests", 10, 1), "1.00reque\u2026");
}

TEST(ChartXAxisLine, ShowsRangeOrRule) {
  struct Row {
    const char* name;
    std::string from, to;
    int width, lw;
    bool ascii;
    std::string want;
  };
  // At width 30 the label indent and the corner take 6 columns and leave 24. Two ten-column ends
  // plus the arrow fill exactly that, while the 26 columns of the timestamps fall back to the
  // rule. In the last row the prefix alone exceeds the width, so the finished line is clipped to
  // 4.
  const Row rows[] = {
      {"range fits", "a", "b", 30, 5, false, "     \u2514a -> b" + std::string(18, ' ')},
      {"range too wide", "03-05 07:08", "03-05 08:08", 30, 5, false,
       "     \u2514" + repeat("\u2500", 24)},
      {"range exactly fits", "abcdefghij", "klmnopqrst", 30, 5, false,
       "     \u2514abcdefghij -> klmnopqrst"},
      {"ascii", "x", "y", 12, 4, true, "    +x -> y "},
      {"ascii rule", "long", "longer", 12, 4, true, "    +-------"},
      {"narrower than the prefix", "a", "b", 4, 5, false, "   \u2026"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(chartXAxisLine(row.from, row.to, row.width, row.lw, row.ascii), row.want)
        << row.name;
  }
}

TEST(Sparkline, LevelsAndSampling) {
  Values hundred(100, 0);
  Values spikeSampled = hundred;
  spikeSampled[25] = 1;  // index 25 is point 12
  Values spikeSkipped = hundred;
  spikeSkipped[24] = 1;  // between points 11 (index 22) and 12 (index 25)
  Values fortyEight(48, 0);
  fortyEight[47] = 1;

  struct Row {
    const char* name;
    std::string got;
    std::string want;
  };
  // Sparklines pick single values instead of averaging, so a spike between two picks vanishes and
  // the line turns flat. Limiting five values to three picks indexes 0, 1 and 3: 0, 10 and 30 give
  // levels 0, 2 and 7, and the final 40 is not drawn.
  const Row rows[] = {
      {"no values", sparkline({}, false), "-"},
      {"no values ascii", sparkline({}, true), "-"},
      {"flat", sparkline(Values{3, 3, 3}, false), "\u2581\u2581\u2581"},
      {"flat ascii", sparkline(Values{3, 3, 3}, true), "---"},
      {"all levels", sparkline(Values{0, 1, 2, 3, 4, 5, 6, 7}, false),
       "\u2581\u2582\u2583\u2584\u2585\u2586\u2587\u2588"},
      {"all levels ascii", sparkline(Values{0, 1, 2, 3, 4, 5, 6, 7}, true), "._-=+*#@"},
      {"only the largest reaches the top", sparkline(Values{0, 99.9, 100}, true), ".#@"},
      {"sampled spike", sparkline(spikeSampled, true),
       repeat(".", 12) + "@" + repeat(".", 35)},
      {"skipped spike is flat", sparkline(spikeSkipped, true), repeat("-", 48)},
      {"48 values are all taken", sparkline(fortyEight, true), repeat(".", 47) + "@"},
      {"limit 0", sparklineLimit(Values{1, 2}, false, 0), ""},
      {"limit samples", sparklineLimit(Values{0, 10, 20, 30, 40}, false, 3),
       "\u2581\u2583\u2588"},
      {"limit above the count", sparklineLimit(Values{0, 1}, true, 10), ".@"},
      {"limit of no values", sparklineLimit({}, true, 3), "-"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.got, row.want) << row.name;
  }
  // A limit above 48 does not lift the cap: the 60 picked points are sampled again down to 48.
  EXPECT_EQ(displayWidth(sparklineLimit(hundred, false, 60)), 48);
  EXPECT_EQ(displayWidth(sparklineLimit(hundred, false, 20)), 20);
}

TEST(AxisChartLines, ZeroFiftyHundred) {
  const Values v{0, 50, 100};
  const std::string label = "03-05 07:08";  // the 26-column range does not fit in 24
  // The rows stop after the last point, one column per value, and are not padded to the width;
  // only the axis line fills it.
  EXPECT_EQ(axisChartLines(kUnicode, v, label, label, "%", 30, 4),
            (Lines{"100% \u2502  \u2022",
                   "50.0%\u2502 \u2022 ",
                   "0.00%\u2502\u2022\u2500\u2500",
                   "     \u2514" + repeat("\u2500", 24)}));
  EXPECT_EQ(axisChartLines(kAscii, v, "a", "b", "%", 30, 4),
            (Lines{"100% |  *",
                   "50.0%| * ",
                   "0.00%|*--",
                   "     +a -> b" + std::string(18, ' ')}));
  // More height than the chart needs still gives four lines.
  EXPECT_EQ(axisChartLines(kAscii, v, "a", "b", "%", 30, 9).size(), 4u);
}

// A flat series has no range to divide by, so its points go to the middle row and the three labels
// read the same.
TEST(AxisChartLines, ConstantSeries) {
  EXPECT_EQ(axisChartLines(kAscii, Values{5, 5, 5}, "a", "b", "", 20, 4),
            (Lines{"5.00|   ",
                   "5.00|***",
                   "5.00|---",
                   "    +a -> b         "}));
}

TEST(AxisChartLines, DownsamplesToTheWidth) {
  Values v;
  for (int i = 0; i < 12; ++i) v.push_back(i);
  // Labels of width 10 leave max(18 - 10 - 2, 1) = 6 points: 0.5, 2.5, ... 10.5.
  const Lines lines = axisChartLines(kAscii, v, "a", "b", "requests", 18, 4);
  // An assertion, since the lines below index into the result. Labels show the extremes of the raw
  // series, 0 and 11, while the dots are bucket means scaled against them: 8.5 / 11 is above two
  // thirds and goes on top, 4.5 / 11 is in the middle.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "11.0reque\u2026|    **");
  EXPECT_EQ(lines[1], "5.50reque\u2026|  **  ");
  EXPECT_EQ(lines[2], "0.00reque\u2026|**----");
  EXPECT_EQ(lines[3], "          +a -> b ");

  Values many(1200);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i % 97);
  for (const std::string& l : axisChartLines(kUnicode, many, "a", "b", "B/s", 80, 4)) {
    EXPECT_LE(displayWidth(l), 80) << l;
  }
}

TEST(AxisChartLines, SurvivesValuesWithoutANumber) {
  // The leading NaN becomes both extremes and stays, because every comparison with it is false.
  // Only the line count and widths are checked here.
  const Values v{std::nan(""), 1, HUGE_VAL, -HUGE_VAL, 3};
  for (const Style& st : {kUnicode, kAscii}) {
    const Lines lines = axisChartLines(st, v, "a", "b", "B/s", 30, 4);
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& l : lines) EXPECT_LE(displayWidth(l), 30) << l;
  }
  // A leading NaN leaves no range to scale by: every point is level 0.
  EXPECT_EQ(sparkline(Values{std::nan(""), 0, 1}, true), "...");
  // A NaN after the first value does not disturb the range, here 0 to 1, and is itself drawn at
  // the lowest level.
  EXPECT_EQ(sparkline(Values{0, std::nan(""), 1}, true), "..@");
}

TEST(AxisChartLines, SmallForms) {
  const Values v{0, 50, 100};
  EXPECT_TRUE(axisChartLines(kAscii, v, "a", "b", "%", 30, 0).empty());
  EXPECT_EQ(axisChartLines(kAscii, {}, "a", "b", "%", 30, 4), (Lines{" no samples"}));
  // Height 3 and width 17 are each one below the minimum of the full form, so either alone selects
  // the compact one.
  EXPECT_EQ(axisChartLines(kAscii, v, "a", "b", "%", 30, 3), (Lines{" .=@", " a -> b"}));
  EXPECT_EQ(axisChartLines(kAscii, v, "a", "b", "%", 17, 4), (Lines{" .=@", " a -> b"}));
  EXPECT_EQ(axisChartLines(kAscii, v, "a", "b", "%", 30, 1), (Lines{" .=@"}));
  // The compact sparkline keeps to width - 1 columns.
  EXPECT_EQ(axisChartLines(kAscii, v, "a", "b", "%", 3, 1), (Lines{" .@"}));
}

}  // namespace
}  // namespace tarn::tui::draw
