#include "tui/console/console_modes.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tarn::tui::console {
namespace {

struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& row) const {
    return row.param.name;
  }
};

struct ModeCase {
  const char* name;
  std::uint32_t old;
  std::uint32_t wantInput;
  std::uint32_t wantOutput;
  // Shown as its row name in test listings.
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class ConsoleModesTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ConsoleModesTest, Computes) {
  const auto& c = GetParam();
  EXPECT_EQ(rawInputMode(c.old), c.wantInput);
  EXPECT_EQ(rawOutputMode(c.old), c.wantOutput);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleModesTest,
                         ::testing::Values(
                             // The usual cooked console: processed, line, echo, insert, quick edit
                             // and extended flags on input; processed output and wrap on output.
                             ModeCase{"TypicalConsole", 0x01F7, 0x01F0 | 0x0008, 0x01F7 | 0x0004},
                             ModeCase{"Nothing", 0x0000, 0x0008, 0x0004},
                             ModeCase{"OnlyCleared", 0x0007, 0x0008, 0x0007},
                             // Virtual-terminal input (0x0200) is neither set nor cleared.
                             ModeCase{"KeepsVirtualTerminalInput", 0x0200 | 0x0001, 0x0200 | 0x0008,
                                      0x0205},
                             ModeCase{"AllBits", 0xFFFFFFFF, 0xFFFFFFF8, 0xFFFFFFFF},
                             ModeCase{"WindowInputAlreadySet", 0x0008, 0x0008, 0x000C}),
                         CaseName{});

struct SizeCase {
  const char* name;
  bool queried;
  SmallRect window;
  TerminalSize want;
  // Shown as its row name in test listings.
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class SizeFromWindowTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeFromWindowTest, Measures) {
  const auto& c = GetParam();
  EXPECT_EQ(sizeFromWindow(c.queried, c.window), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SizeFromWindowTest,
    ::testing::Values(SizeCase{"VisibleArea120x40", true, {0, 0, 119, 39}, {120, 40}},
                      // Scrolled far down a 9000-line buffer: only the window counts.
                      SizeCase{"ScrolledBuffer", true, {0, 8960, 119, 8999}, {120, 40}},
                      SizeCase{"Offset", true, {10, 5, 89, 29}, {80, 25}},
                      SizeCase{"OneCell", true, {3, 3, 3, 3}, {1, 1}},
                      SizeCase{"QueryFailed", false, {0, 0, 119, 39}, {100, 30}},
                      SizeCase{"ZeroWidth", true, {5, 0, 4, 39}, {100, 30}},
                      SizeCase{"NegativeHeight", true, {0, 10, 79, 0}, {100, 30}},
                      // 32767 - (-1) + 1 wraps to -32767 in 16 bits: not positive.
                      SizeCase{"WrapsToNegative", true, {-1, 0, 32767, 24}, {100, 30}},
                      // 32767 - 0 + 1 wraps to -32768.
                      SizeCase{"WrapsAtTop", true, {0, 0, 32767, 24}, {100, 30}},
                      SizeCase{"LargestPositive", true, {0, 0, 32766, 24}, {32767, 25}},
                      // -32768 - 1 + 1 = -32768 exactly: far edge left of the near one.
                      SizeCase{"FarBeforeNear", true, {1, 0, -32768, 24}, {100, 30}},
                      // 32767 - (-32768) + 1 = 65536 wraps to 0.
                      SizeCase{"WrapsToZero", true, {-32768, 0, 32767, 24}, {100, 30}}),
    CaseName{});

}  // namespace
}  // namespace tarn::tui::console
