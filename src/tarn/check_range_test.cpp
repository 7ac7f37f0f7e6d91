/*
 * Pins the threshold range syntax from both sides: texts that must parse, each with values that
 * alert or stay quiet, and texts that must be refused with an exact message. A last test pairs two
 * parsed ranges and checks the resulting state, decimals and performance data fields. The tests
 * share no state.
 */
#include "tarn/check_range.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::cli {
namespace {

TEST(ThresholdRange, FormsOfTheRules) {
  struct Case {
    const char* text;
    std::vector<double> alert;
    std::vector<double> quiet;
    int decimals;
  };
  // Both bounds belong to the range: 10 and 20 are quiet for 10:20 and alert for @10:20, where the
  // @ inverts the test. A bare N starts at 0, so -0.5 alerts for 10.
  const Case cases[] = {
      {"10", {-0.5, 10.01, 11}, {0, 5, 10}, 0},
      {"0", {1, -1}, {0}, 0},
      {"10:", {9.99, -3}, {10, 1e9}, 0},
      {"~:10", {10.5}, {-1e9, 10}, 0},
      {"10:20", {9, 21}, {10, 15, 20}, 0},
      {"-5.5:2.25", {-6, 2.3}, {-5.5, 0, 2.25}, 2},
      {"@10:20", {10, 15, 20}, {9.9, 20.1}, 0},
      {"@3", {0, 3}, {-1, 3.5}, 0},
      {"@~:14.5", {-3, 14.5}, {14.6}, 1},
      {"@1.125:", {1.125, 500}, {1}, 3},
      {"82.28", {82.29}, {82.28, 82.27}, 2},
  };
  for (const Case& c : cases) {
    const auto r = parseThresholdRange(c.text);
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(r->text, c.text);
    EXPECT_EQ(r->decimals, c.decimals) << c.text;
    for (double v : c.alert) EXPECT_TRUE(r->alerts(v)) << c.text << " at " << v;
    for (double v : c.quiet) EXPECT_FALSE(r->alerts(v)) << c.text << " at " << v;
  }
}

TEST(ThresholdRange, RefusedTexts) {
  const std::string want = "want a range such as 10, 10:, ~:10, 10:20 or @10:20";
  const std::string reversed = "the start of the range is above its end";
  // -5 is well formed, but a bare N runs from 0, so its end lies below its start. The 400 nines
  // are all digits, yet too large for a double.
  const std::pair<std::string, std::string> cases[] = {
      {"", want},       {"@", want},       {":", want},        {":5", want},
      {"~:", want},     {"~", want},       {"5:~", want},      {"1:2:3", want},
      {" 5", want},     {"5 ", want},      {"+5", want},       {"1e3", want},
      {"0x10", want},   {"inf", want},     {"nan", want},      {"5.", want},
      {".5", want},     {"@@5", want},     {"5%", want},       {"--5", want},
      {"-5", reversed}, {"20:10", reversed}, {"@3:2", reversed},
      {std::string(400, '9'), want},
  };
  for (const auto& [text, message] : cases) {
    const auto r = parseThresholdRange(text);
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_EQ(r.error().message, message) << text;
  }
}

TEST(Thresholds, CriticalFirstAndPerfFields) {
  const Thresholds t{parseThresholdRange("80").value(), parseThresholdRange("@90.25:").value()};
  EXPECT_EQ(t.stateOf(50), CheckState::ok);
  EXPECT_EQ(t.stateOf(85), CheckState::warning);
  EXPECT_EQ(t.stateOf(95), CheckState::critical);  // both reached: critical wins
  // The ranges have 0 and 2 decimals and the larger count wins; the argument is the floor.
  EXPECT_EQ(t.decimals(1), 2);
  EXPECT_EQ(t.perfFields(), ";80;@90.25:");
  EXPECT_EQ(Thresholds{}.perfFields(), ";;");
  EXPECT_EQ(Thresholds{}.decimals(1), 1);
  EXPECT_EQ(figureText(82.274, 2), "82.27");
  EXPECT_EQ(figureText(3, 0), "3");
}

}  // namespace
}  // namespace tarn::cli
