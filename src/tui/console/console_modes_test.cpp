#include "tui/console/console_modes.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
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
                             // Window and virtual-terminal input (0x0200) are set on input.
                             ModeCase{"TypicalConsole", 0x01F7, 0x01F0 | 0x0208, 0x01F7 | 0x0004},
                             ModeCase{"Nothing", 0x0000, 0x0208, 0x0004},
                             ModeCase{"OnlyCleared", 0x0007, 0x0208, 0x0007},
                             ModeCase{"VirtualTerminalInputAlreadySet", 0x0200 | 0x0001,
                                      0x0200 | 0x0008, 0x0205},
                             ModeCase{"AllBits", 0xFFFFFFFF, 0xFFFFFFF8, 0xFFFFFFFF},
                             ModeCase{"WindowInputAlreadySet", 0x0008, 0x0208, 0x000C}),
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

// A console's modes and code pages, and the calls that fail on it.
struct ConsoleState {
  std::uint32_t inputMode = 0x01F7;
  std::uint32_t outputMode = 0x0003;
  std::uint32_t inputPage = 850;
  std::uint32_t outputPage = 437;
  friend bool operator==(const ConsoleState&, const ConsoleState&) = default;
  friend void PrintTo(const ConsoleState& c, std::ostream* os) {
    *os << "modes " << c.inputMode << "/" << c.outputMode << ", pages " << c.inputPage << "/"
        << c.outputPage;
  }
};

class FakeCalls : public ConsoleCalls {
 public:
  FakeCalls(ConsoleState initial, std::set<std::string> failing)
      : state(initial), failing_(std::move(failing)) {}

  base::Result<std::uint32_t> mode(ConsoleStream s) override {
    if (fails("mode", s)) return base::fail("The handle is invalid");
    return s == ConsoleStream::input ? state.inputMode : state.outputMode;
  }
  base::Status setMode(ConsoleStream s, std::uint32_t m) override {
    if (fails("setMode", s)) return base::fail("The parameter is incorrect");
    (s == ConsoleStream::input ? state.inputMode : state.outputMode) = m;
    return {};
  }
  std::uint32_t codePage(ConsoleStream s) override {
    if (fails("codePage", s)) return 0;
    return s == ConsoleStream::input ? state.inputPage : state.outputPage;
  }
  bool setCodePage(ConsoleStream s, std::uint32_t page) override {
    if (fails("setCodePage", s)) return false;
    (s == ConsoleStream::input ? state.inputPage : state.outputPage) = page;
    return true;
  }

  ConsoleState state;

 private:
  bool fails(const std::string& call, ConsoleStream s) const {
    return failing_.contains(call + (s == ConsoleStream::input ? " in" : " out"));
  }
  std::set<std::string> failing_;
};

struct SessionCase {
  const char* name;
  ConsoleState before;
  std::set<std::string> failing;
  bool entered;
  ConsoleState raw;  // the state while raw (when entered)
  friend void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }
};

constexpr ConsoleState kCooked{};
constexpr ConsoleState kRaw{0x01F0 | 0x0208, 0x0007, 65001, 65001};

class ConsoleSessionTest : public ::testing::TestWithParam<SessionCase> {};

// Entry switches what it can; every way out (restore after entry, or a
// failed entry) leaves the console exactly as it was found.
TEST_P(ConsoleSessionTest, EntersAndPutsEverythingBack) {
  const auto& c = GetParam();
  FakeCalls calls(c.before, c.failing);
  auto saved = enterRawConsole(calls);
  ASSERT_EQ(saved.has_value(), c.entered);
  if (!saved) {
    EXPECT_EQ(calls.state, c.before);
    return;
  }
  EXPECT_EQ(calls.state, c.raw);
  restoreConsole(calls, *saved);
  EXPECT_EQ(calls.state, c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleSessionTest,
    ::testing::Values(
        SessionCase{"CookedConsole", kCooked, {}, true, kRaw},
        SessionCase{"AlreadyUtf8", {0x01F7, 0x0003, 65001, 65001}, {}, true, kRaw},
        SessionCase{"NotAConsole", kCooked, {"mode in"}, false, {}},
        SessionCase{"OutputNotAConsole", kCooked, {"mode out"}, false, {}},
        SessionCase{"InputModeRefused", kCooked, {"setMode in"}, false, {}},
        // The input mode was already changed: it is put back.
        SessionCase{"OutputModeRefused", kCooked, {"setMode out"}, false, {}},
        // Code pages that cannot be changed are left as they are.
        SessionCase{"CodePagesRefused",
                    kCooked,
                    {"setCodePage in", "setCodePage out"},
                    true,
                    {kRaw.inputMode, kRaw.outputMode, 850, 437}},
        SessionCase{"OutputPageUnknown",
                    kCooked,
                    {"codePage out"},
                    true,
                    {kRaw.inputMode, kRaw.outputMode, 65001, 437}}),
    CaseName{});

TEST(CodePages, SwitchAndRestoreOnTheirOwn) {
  FakeCalls calls(kCooked, {});
  const auto saved = switchToUtf8(calls);
  EXPECT_EQ(saved, (SavedCodePages{850, 437}));
  EXPECT_EQ(calls.state.inputPage, 65001U);
  EXPECT_EQ(calls.state.outputPage, 65001U);
  EXPECT_EQ(calls.state.inputMode, kCooked.inputMode);
  restoreCodePages(calls, saved);
  EXPECT_EQ(calls.state, kCooked);
}

}  // namespace
}  // namespace tarn::tui::console
