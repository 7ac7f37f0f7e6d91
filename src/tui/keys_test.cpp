/*
 * Checks the way from console bytes to changes in the App one stage at a time, then several stages
 * together. Tables of byte strings test decoding and binding, and tables of before and after
 * states test handleAction and clampSelection. readKeys runs on the test's own thread against a
 * scripted console, so its loop has to end by a failed read or a cancelled context. The later
 * tests type whole byte strings into one App through handleKey. Mouse tests also draw a frame
 * before each key, because a click is resolved against what was last drawn.
 */
#include "tui/keys.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "tui/console/console_testing.hpp"
#include "tui/console/key_decoder.hpp"
#include "tui/draw/text.hpp"
#include "tui/frame.hpp"
#include "tui/state/view.hpp"

namespace tarn::tui {

using namespace tui::console;
using namespace tui::state;
namespace {

// The names of the actions bound to the keys of `bytes`, read as one piece
// that nothing follows.
std::vector<std::string> names(std::string_view bytes) {
  // A fresh decoder for each call keeps rows apart. The flush after the feed plays the part of an
  // expired wait: bytes still held as a possible sequence come out as plain keys, so a lone ESC
  // gives "back" instead of nothing.
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed(bytes, keys);
  decoder.flush(keys);
  std::vector<std::string> out;
  for (const auto& key : keys) {
    // Keys bound to nothing are left out, so a row that expects {} shows that its bytes trigger no
    // action, not that they decode to no key.
    if (const Action a = keyAction(key); a != Action::none) out.emplace_back(actionName(a));
  }
  return out;
}

using Names = std::vector<std::string>;

// Names parameterised cases after their row.
struct CaseName {
  // Works for any case struct with a `name` member. GoogleTest puts the result into the test's
  // full name, so row names must be unique within a table and hold only letters, digits and
  // underscores.
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& row) const {
    return row.param.name;
  }
};

// One row of the decoding table: `bytes` are fed in one piece and `want` lists the action names in
// the order the keys came.
struct ParseCase {
  const char* name;
  std::string bytes;
  Names want;
  // Shown as its row name in test listings.
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class ParseKeysTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseKeysTest, Decodes) {
  const auto& c = GetParam();
  EXPECT_EQ(names(c.bytes), c.want);
}

// A std::string rather than a literal, so that rows can build sequences with +, as in esc + "[A" +
// esc + "[B".
const std::string esc = "\x1b";

// Rows that expect {} guard against a sequence leaking its tail as keys: ESC [ 6 j is one complete
// sequence ended by j, so no "down" may follow. In "Digits" the 6 has no tab and vanishes, leaving
// five names from six bytes. "OthersIgnored" gives its length because the bytes hold a NUL, at
// which a plain literal would stop; the ten bytes are the nine written plus the literal's own
// terminator.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseKeysTest,
    ::testing::Values(
        ParseCase{"CtrlC", "\x03", {"force-quit"}}, ParseCase{"Tab", "\t", {"tab-right"}},
        ParseCase{"LineFeed", "\n", {"open"}}, ParseCase{"CarriageReturn", "\r", {"open"}},
        ParseCase{"CtrlZ", "\x1a", {"suspend"}}, ParseCase{"ArrowUp", esc + "[A", {"up"}},
        ParseCase{"ArrowDown", esc + "[B", {"down"}},
        ParseCase{"ArrowRight", esc + "[C", {"tab-right"}},
        ParseCase{"ArrowLeft", esc + "[D", {"tab-left"}},
        ParseCase{"UpThenDownInOneRead", esc + "[A" + esc + "[B", {"up", "down"}},
        ParseCase{"PageUp", esc + "[5~", {"pageup"}},
        ParseCase{"PageDown", esc + "[6~", {"pagedown"}},
        // Nothing followed "[5": ESC alone was Esc, and the rest plain keys.
        ParseCase{"UnfinishedPageUp", esc + "[5", {"back", "window-left", "tab-5"}},
        ParseCase{"PageDownThenKey", esc + "[6~j", {"pagedown", "down"}},
        ParseCase{"LetterEndsUnboundSequence", esc + "[6j", {}},
        ParseCase{"HomeIsTop", esc + "[H", {"top"}},
        ParseCase{"EndIsBottom", esc + "[F", {"bottom"}},
        ParseCase{"OtherHomeEndForms", esc + "OH" + esc + "[1~" + esc + "[4~" + esc + "OF",
                  {"top", "top", "bottom", "bottom"}},
        ParseCase{"ApplicationArrows", esc + "OA" + esc + "OB", {"up", "down"}},
        ParseCase{"DeleteUnbound", esc + "[3~", {}},
        ParseCase{"FunctionKeysUnbound", esc + "[15~" + esc + "OQ" + esc + "[24~", {}},
        ParseCase{"ModifiedArrowsUnbound", esc + "[1;5A" + esc + "[1;2C", {}},
        ParseCase{"MouseReportUnbound", esc + "[<0;3;4M", {}},
        ParseCase{"Utf8CharacterUnbound", "é东", {}},
        ParseCase{"LoneEsc", esc, {"back"}}, ParseCase{"AltQ", esc + "q", {"back", "quit"}},
        ParseCase{"EscBracketAtEnd", esc + "[", {"back", "window-left"}},
        ParseCase{"EscEsc", esc + esc, {"back", "back"}},
        ParseCase{"EscOtherThenArrow", esc + "x" + esc + "[A", {"back", "up"}},
        ParseCase{"Digits", "123456", {"tab-1", "tab-2", "tab-3", "tab-4", "tab-5"}},
        ParseCase{"Ascii", "aA", {"ascii", "ascii"}},
        ParseCase{"Back", "bB\x7f\x08", {"back", "back", "back", "back"}},
        ParseCase{"DetailRefresh", "dD", {"detail-refresh", "detail-refresh"}},
        ParseCase{"TopBottom", "gG", {"top", "bottom"}},
        ParseCase{"ViKeys", "hjkl", {"tab-left", "down", "up", "tab-right"}},
        ParseCase{"UpperViKeysIgnored", "HJKL", {}}, ParseCase{"Mode", "mM", {"mode", "mode"}},
        ParseCase{"Open", "oO", {"open", "open"}}, ParseCase{"Quit", "qQ", {"quit", "quit"}},
        ParseCase{"Refresh", "rR", {"refresh", "refresh"}},
        ParseCase{"Windows", "[]", {"window-left", "window-right"}},
        ParseCase{"OthersIgnored", std::string("xyz 0~\x01\x00\xff", 10), {}},
        ParseCase{"Empty", "", {}}),
    CaseName{});

// Records what handleKey asks of the loop.
struct RecordingEffects : KeyEffects {
  // One fetchDetail call as the tables compare it. The window is no argument of that call, so it
  // is read from the App at the moment of the call; this shows that a window key changes
  // app->window before it asks for data.
  struct Fetch {
    std::string uuid;
    int window;
    bool force;
    friend bool operator==(const Fetch&, const Fetch&) = default;
  };
  // Must point at the App under test before any action that may fetch, since fetchDetail reads the
  // window through it. The App has to outlive this object's use.
  const App* app = nullptr;
  std::vector<Fetch> fetches;
  int refreshes = 0;
  int suspends = 0;
  void fetchDetail(const base::Context&, const std::string& uuid, bool force) override {
    fetches.push_back({uuid, app->window, force});
  }
  void requestRefresh() override { ++refreshes; }
  void suspend() override { ++suspends; }
};

// Builds a list of `count` nodes with the UUIDs "n0", "n1" and so on, so that a UUID in a recorded
// fetch tells which index was selected.
App appWithNodes(int count) {
  App app;
  for (int i = 0; i < count; ++i) {
    komari::Node node;
    node.UUID = "n" + std::to_string(i);
    app.snapshot.Nodes.edit().push_back(node);
  }
  return app;
}

// The fields handleKey may change, for whole-state comparison.
struct View {
  // The tables and viewOf fill these fields by position. Swapping two of the same type still
  // compiles but changes the meaning of the rows, so a new order must be carried through all of
  // them.
  int selected, scroll, tab, window;
  bool detail, quit, ascii;
  Mode mode;
  friend bool operator==(const View&, const View&) = default;
};

View viewOf(const App& a) {
  return {a.selected, a.scroll, a.tab, a.window, a.detail, a.quit, a.style.ASCII, a.mode};
}

// One action applied to one state. `before` and `want` are whole views, so a field that changes
// without being meant to fails the row too. The two counters default to 0 and come last; a row
// that expects a suspend must therefore write the refresh count first, as in {}, 0, 1.
struct HandleCase {
  const char* name;
  int nodes;
  View before;
  std::string action;
  View want;
  std::vector<RecordingEffects::Fetch> fetches;
  int refreshes = 0;
  int suspends = 0;
  // Shown as its row name in test listings.
  friend void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.name; }
};

class HandleKeyTest : public ::testing::TestWithParam<HandleCase> {};

// Calls handleAction with an action looked up by name, so these rows depend on neither the decoder
// nor the key bindings. The starting state is written field by field and may be out of range on
// purpose, such as selection 7 with two nodes.
TEST_P(HandleKeyTest, Applies) {
  const auto& c = GetParam();
  App app = appWithNodes(c.nodes);
  app.selected = c.before.selected;
  app.scroll = c.before.scroll;
  app.tab = c.before.tab;
  app.window = c.before.window;
  app.detail = c.before.detail;
  app.quit = c.before.quit;
  app.style.ASCII = c.before.ascii;
  app.mode = c.before.mode;
  RecordingEffects fx;
  fx.app = &app;
  handleAction(app, base::Context::background(), actionNamed(c.action), fx);
  EXPECT_EQ(viewOf(app), c.want);
  EXPECT_EQ(fx.fetches, c.fetches);
  EXPECT_EQ(fx.refreshes, c.refreshes);
  EXPECT_EQ(fx.suspends, c.suspends);
}

constexpr Mode S = Mode::sheet;
constexpr Mode L = Mode::line;
// selected, scroll, tab, window, detail, quit, ascii, mode
constexpr View list0{0, 0, 0, 0, false, false, false, S};
// The open detail layer on the first node and first tab. It differs from list0 only in `detail`,
// so the two tables show how the same action acts in each layer.
constexpr View detail0{0, 0, 0, 0, true, false, false, S};

// In the list layer, movement stops at the ends instead of wrapping: pagedown from 5 among 12
// nodes ends on 11. Opening sets scroll from 4 to 0 and fetches the selected node, while with no
// nodes it neither opens nor fetches. Tab and window actions change nothing here. The "nonsense"
// rows isolate the clamping that follows an action: selection 7 of two nodes becomes 1, and an
// empty list also resets scroll.
INSTANTIATE_TEST_SUITE_P(
    List, HandleKeyTest,
    ::testing::Values(
        HandleCase{"DownMoves", 3, list0, "down", {1, 0, 0, 0, false, false, false, S}, {}},
        HandleCase{"UpOnFirstStays", 3, list0, "up", list0, {}},
        HandleCase{"UpMoves",
                   3,
                   {2, 0, 0, 0, false, false, false, S},
                   "up",
                   {1, 0, 0, 0, false, false, false, S},
                   {}},
        HandleCase{"PageDownStopsAtLast",
                   12,
                   {5, 0, 0, 0, false, false, false, S},
                   "pagedown",
                   {11, 0, 0, 0, false, false, false, S},
                   {}},
        HandleCase{
            "PageUpStopsAtFirst", 12, {5, 0, 0, 0, false, false, false, S}, "pageup", list0, {}},
        HandleCase{"Top", 5, {4, 0, 0, 0, false, false, false, S}, "top", list0, {}},
        HandleCase{"Bottom", 5, list0, "bottom", {4, 0, 0, 0, false, false, false, S}, {}},
        HandleCase{"BottomWithoutNodes", 0, list0, "bottom", list0, {}},
        HandleCase{"OpenFetchesSelected",
                   3,
                   {2, 4, 0, 0, false, false, false, S},
                   "open",
                   {2, 0, 0, 0, true, false, false, S},
                   {{"n2", 0, false}}},
        HandleCase{"OpenWithoutNodes", 0, list0, "open", list0, {}},
        HandleCase{"DetailRefreshOpensForced",
                   3,
                   {1, 0, 0, 0, false, false, false, S},
                   "detail-refresh",
                   {1, 0, 0, 0, true, false, false, S},
                   {{"n1", 0, true}}},
        HandleCase{"DetailRefreshWithoutNodes", 0, list0, "detail-refresh", list0, {}},
        HandleCase{"RefreshRequests", 3, list0, "refresh", list0, {}, 1},
        HandleCase{"QuitQuits", 3, list0, "quit", {0, 0, 0, 0, false, true, false, S}, {}},
        HandleCase{"ForceQuit", 3, list0, "force-quit", {0, 0, 0, 0, false, true, false, S}, {}},
        HandleCase{"BackDoesNothing", 3, list0, "back", list0, {}},
        HandleCase{"ModeToLine", 3, list0, "mode", {0, 0, 0, 0, false, false, false, L}, {}},
        HandleCase{"ModeToSheet", 3, {0, 0, 0, 0, false, false, false, L}, "mode", list0, {}},
        HandleCase{"AsciiToggles", 3, list0, "ascii", {0, 0, 0, 0, false, false, true, S}, {}},
        HandleCase{"TabDigitIgnored", 3, list0, "tab-3", list0, {}},
        HandleCase{"TabRightIgnored", 3, list0, "tab-right", list0, {}},
        HandleCase{"WindowRightIgnored", 3, list0, "window-right", list0, {}},
        HandleCase{"SuspendAsks", 3, list0, "suspend", list0, {}, 0, 1},
        HandleCase{"UnknownName", 3, list0, "nonsense", list0, {}},
        HandleCase{"StaleSelectionClamped",
                   2,
                   {7, 0, 0, 0, false, false, false, S},
                   "nonsense",
                   {1, 0, 0, 0, false, false, false, S},
                   {}},
        HandleCase{
            "NoNodesResetsScroll", 0, {3, 9, 0, 0, false, false, false, S}, "nonsense", list0, {}}),
    CaseName{});

// In the detail layer the same movement actions scroll: one step is 7 lines and a page 21, so
// pageup from 30 gives 9, and up from 3 stops at 0. Bottom stores 1 << 30 rather than a real line
// number. Tabs and windows wrap over the indexes 0 to 4, and a change of either fetches. Choosing
// the current tab again resets scroll without a fetch, but on tabs 2 and 3 even a scroll or the
// ascii toggle asks for data, unforced. "NoNodesNoFetch" ends with scroll 0 because the clamp runs
// after the scroll.
INSTANTIATE_TEST_SUITE_P(
    Detail, HandleKeyTest,
    ::testing::Values(
        HandleCase{"DownScrolls", 3, detail0, "down", {0, 7, 0, 0, true, false, false, S}, {}},
        HandleCase{
            "UpScrollsNotBelowZero", 3, {0, 3, 0, 0, true, false, false, S}, "up", detail0, {}},
        HandleCase{
            "PageDownScrolls", 3, detail0, "pagedown", {0, 21, 0, 0, true, false, false, S}, {}},
        HandleCase{"PageUpScrolls",
                   3,
                   {0, 30, 0, 0, true, false, false, S},
                   "pageup",
                   {0, 9, 0, 0, true, false, false, S},
                   {}},
        HandleCase{"TopScroll", 3, {0, 30, 0, 0, true, false, false, S}, "top", detail0, {}},
        HandleCase{
            "BottomScroll", 3, detail0, "bottom", {0, 1 << 30, 0, 0, true, false, false, S}, {}},
        HandleCase{"QuitGoesBack",
                   3,
                   {1, 14, 0, 0, true, false, false, S},
                   "quit",
                   {1, 0, 0, 0, false, false, false, S},
                   {}},
        HandleCase{"BackGoesBack",
                   3,
                   {1, 14, 0, 0, true, false, false, S},
                   "back",
                   {1, 0, 0, 0, false, false, false, S},
                   {}},
        HandleCase{
            "ForceQuitQuits", 3, detail0, "force-quit", {0, 0, 0, 0, true, true, false, S}, {}},
        HandleCase{"OpenAgainResetsScroll",
                   3,
                   {1, 14, 0, 0, true, false, false, S},
                   "open",
                   {1, 0, 0, 0, true, false, false, S},
                   {{"n1", 0, false}}},
        HandleCase{"RefreshForcesDetail",
                   3,
                   {2, 0, 0, 1, true, false, false, S},
                   "refresh",
                   {2, 0, 0, 1, true, false, false, S},
                   {{"n2", 1, true}},
                   1},
        HandleCase{"ModeIgnored", 3, detail0, "mode", detail0, {}},
        HandleCase{"AsciiToggles", 3, detail0, "ascii", {0, 0, 0, 0, true, false, true, S}, {}},
        HandleCase{"TabDigit",
                   3,
                   {0, 5, 0, 0, true, false, false, S},
                   "tab-4",
                   {0, 0, 3, 0, true, false, false, S},
                   {{"n0", 0, false}}},
        HandleCase{"TabLeftWraps",
                   3,
                   {0, 5, 0, 0, true, false, false, S},
                   "tab-left",
                   {0, 0, 4, 0, true, false, false, S},
                   {{"n0", 0, false}}},
        HandleCase{"TabRight",
                   3,
                   {0, 5, 4, 0, true, false, false, S},
                   "tab-right",
                   {0, 0, 0, 0, true, false, false, S},
                   {{"n0", 0, false}}},
        HandleCase{"WindowRightWraps",
                   3,
                   {0, 5, 0, 4, true, false, false, S},
                   "window-right",
                   {0, 0, 0, 0, true, false, false, S},
                   {{"n0", 0, false}}},
        HandleCase{"WindowLeftWraps",
                   3,
                   {0, 5, 0, 0, true, false, false, S},
                   "window-left",
                   {0, 0, 0, 4, true, false, false, S},
                   {{"n0", 4, false}}},
        HandleCase{"SameTabDigitNoFetch",
                   3,
                   {0, 5, 1, 0, true, false, false, S},
                   "tab-2",
                   {0, 0, 1, 0, true, false, false, S},
                   {}},
        HandleCase{"HistoryTabFetchesOnAnyKey",
                   3,
                   {0, 0, 2, 1, true, false, false, S},
                   "down",
                   {0, 7, 2, 1, true, false, false, S},
                   {{"n0", 1, false}}},
        HandleCase{"PingTabFetchesOnAnyKey",
                   3,
                   {0, 0, 3, 0, true, false, false, S},
                   "ascii",
                   {0, 0, 3, 0, true, false, true, S},
                   {{"n0", 0, false}}},
        HandleCase{
            "OverviewScrollNoFetch", 3, detail0, "down", {0, 7, 0, 0, true, false, false, S}, {}},
        HandleCase{"ClampedSelectionFetches",
                   2,
                   {5, 0, 0, 0, true, false, false, S},
                   "nonsense",
                   {1, 0, 0, 0, true, false, false, S},
                   {{"n1", 0, false}}},
        HandleCase{"NoNodesNoFetch",
                   0,
                   {0, 0, 2, 0, true, false, false, S},
                   "down",
                   {0, 0, 2, 0, true, false, false, S},
                   {}}),
    CaseName{});

// A selection and scroll put into an App with `nodes` nodes, and what clampSelection must make of
// them.
struct ClampCase {
  const char* name;
  int nodes;
  int selected, scroll;
  int wantSelected, wantScroll;
  // Shown as its row name in test listings.
  friend void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }
};

class ClampSelectionTest : public ::testing::TestWithParam<ClampCase> {};

// Calls clampSelection directly, without an action before it, so a failure here points at the
// clamp itself and not at the handling of a key.
TEST_P(ClampSelectionTest, Clamps) {
  const auto& c = GetParam();
  App app = appWithNodes(c.nodes);
  app.selected = c.selected;
  app.scroll = c.scroll;
  clampSelection(app);
  EXPECT_EQ(app.selected, c.wantSelected);
  EXPECT_EQ(app.scroll, c.wantScroll);
}

// With nodes present only the selection is corrected, to 0 from below and to the last index from
// above (3 of 3 becomes 2), and scroll keeps its value. Without nodes both become 0.
INSTANTIATE_TEST_SUITE_P(Table, ClampSelectionTest,
                         ::testing::Values(ClampCase{"NoNodes", 0, 4, 9, 0, 0},
                                           ClampCase{"Negative", 3, -2, 5, 0, 5},
                                           ClampCase{"PastEnd", 3, 3, 5, 2, 5},
                                           ClampCase{"FarPastEnd", 3, 100, 0, 2, 0},
                                           ClampCase{"InRange", 3, 1, 2, 1, 2}),
                         CaseName{});

// A console whose reads hand out prepared chunks, then report a failure.
class ScriptedConsole : public testing::NullConsole {
 public:
  // Each string is one scripted input, and the exact text "<eof>" stands for an end of input. Once
  // the script runs out, reads fail, and that failure is what lets readKeys return; a script
  // therefore needs no closing entry.
  explicit ScriptedConsole(std::deque<std::string> reads) : reads_(std::move(reads)) {}
  ReadOutcome read(std::span<char> buffer, std::size_t& got) override {
    std::lock_guard lock(mu_);
    // Counted before the outcome is known, so calls() includes the reads that report end of input
    // or failure.
    ++calls_;
    got = 0;
    if (reads_.empty()) return ReadOutcome::failed;
    std::string next = std::move(reads_.front());
    reads_.pop_front();
    if (next == "<eof>") return ReadOutcome::endOfInput;
    // Hands out at most the buffer's size, the rest on the next call.
    got = std::min(next.size(), buffer.size());
    std::copy_n(next.data(), got, buffer.data());
    // Putting the rest back at the front keeps the byte order: "jjjjjjj", ESC, "[A" leaves as
    // eight bytes and then two when the caller's buffer holds eight.
    if (got < next.size()) reads_.push_front(next.substr(got));
    return ReadOutcome::data;
  }
  int calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  std::mutex mu_;
  std::deque<std::string> reads_;
  int calls_ = 0;
};

// Empties the queue and names its keys in the order they were posted. Unlike names, it does not
// skip unbound keys, so each queued key adds one entry.
std::vector<std::string> drain(BoundedQueue<Key>& q) {
  std::vector<std::string> out;
  while (auto key = q.tryPop()) out.emplace_back(actionName(keyAction(*key)));
  return out;
}

// No event loop runs in the readKeys tests, so the stream gets no notifier to wake.
std::shared_ptr<KeyStream> newStream() { return std::make_shared<KeyStream>(nullptr); }

// Seventeen keys meet a queue of sixteen, and the "q" that comes last is the one dropped. The
// queue is drained only after readKeys returns, on the same thread, so a post that waited for room
// would hang this test.
TEST(ReadKeys, KeepsSixteenOfSeventeen) {
  auto notifier = std::make_shared<Notifier>();
  auto q = std::make_shared<BoundedQueue<Key>>(16, notifier);
  auto console =
      std::make_shared<ScriptedConsole>(std::deque<std::string>{std::string(16, 'j') + "q"});
  readKeys(q, newStream(), console, base::Context::background());
  auto got = drain(*q);
  EXPECT_EQ(got, Names(16, "down"));
}

// Also shows that an end of input does not stop the reader: the "k" scripted after "<eof>" still
// arrives, as the second "up" after the arrow's. Only the failed read that follows ends the loop.
TEST(ReadKeys, ReadsEightBytesAtATimeAndJoinsSplitSequences) {
  auto notifier = std::make_shared<Notifier>();
  auto q = std::make_shared<BoundedQueue<Key>>(16, notifier);
  // The arrow's ESC falls at the end of the first 8-byte read; the rest of
  // the sequence in the next read completes it.
  auto console =
      std::make_shared<ScriptedConsole>(std::deque<std::string>{"jjjjjjj\x1b[A", "<eof>", "k"});
  readKeys(q, newStream(), console, base::Context::background());
  EXPECT_EQ(drain(*q), (Names{"down", "down", "down", "down", "down", "down", "down", "up", "up"}));
  EXPECT_EQ(console->calls(), 5);  // two data reads, end of input, one more, the failure
}

TEST(ReadKeys, StopsWhenContextDone) {
  auto notifier = std::make_shared<Notifier>();
  auto q = std::make_shared<BoundedQueue<Key>>(16, notifier);
  auto console = std::make_shared<ScriptedConsole>(std::deque<std::string>{"j", "j"});
  auto ctx = base::Context::withCancel(base::Context::background());
  // Cancelled before readKeys starts, so the context must be looked at ahead of the first read.
  // Zero calls proves this; a check made only after a read would have taken one "j".
  ctx.cancel();
  readKeys(q, newStream(), console, ctx);
  EXPECT_EQ(console->calls(), 0);
  EXPECT_TRUE(drain(*q).empty());
}

TEST(KeyStream, ExpiresOnlyTheWaitItWasAskedFor) {
  KeyStream stream(nullptr);
  // A lone ESC may be the start of a sequence, so no key comes out yet and a wait begins.
  EXPECT_TRUE(stream.feed("\x1b").empty());
  const auto first = stream.waiting();
  ASSERT_NE(first, 0U);
  // The rest of the sequence came in time: the old wait has nothing to end.
  EXPECT_EQ(stream.feed("[A").size(), 1U);
  EXPECT_EQ(stream.waiting(), 0U);
  EXPECT_TRUE(stream.expire(first).empty());
  // A new ESC starts a wait of its own that the old one cannot end.
  EXPECT_TRUE(stream.feed("\x1b").empty());
  const auto second = stream.waiting();
  ASSERT_NE(second, 0U);
  // The loop may act on the first wait's number late, after a second ESC has arrived. If numbers
  // were reused, that late call would cut the new sequence short and turn its ESC into Esc.
  EXPECT_NE(second, first);
  EXPECT_TRUE(stream.expire(first).empty());
  const auto keys = stream.expire(second);
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(keyAction(keys[0]), Action::back);
  EXPECT_EQ(stream.waiting(), 0U);
}

TEST(KeyStream, WakesTheLoopWhenAWaitStarts) {
  auto notifier = std::make_shared<Notifier>();
  KeyStream stream(notifier);
  const auto before = notifier->generation();
  // "j" is complete by itself, so nothing waits and the loop needs no wake-up to time it. ESC [ is
  // an unfinished sequence and must notify.
  stream.feed("j");
  EXPECT_EQ(notifier->generation(), before);
  stream.feed("\x1b[");
  EXPECT_NE(notifier->generation(), before);
}

// Four servers, "web-1" offline; names hold a CJK one.
App namedFleet() {
  App app;
  for (const char* name : {"web-1", "东京", "db", "web-2"}) {
    komari::Node node;
    // The id differs from the name, so a test that compares a fetched UUID cannot pass by getting
    // the name instead.
    node.UUID = std::string("id-") + name;
    node.Name = name;
    app.snapshot.Nodes.edit().push_back(node);
    // Status is keyed by UUID, not by position. The string_view makes this a comparison of text;
    // `name` is a char pointer, and != on it alone would compare addresses.
    app.snapshot.Status[node.UUID].Online = std::string_view(name) != "web-1";
  }
  return app;
}

// Decodes `bytes` into keys and hands each to handleKey, as the loop does
// (a lone ESC at the end counts as Esc, as once its wait is over).
void typeKeys(App& app, std::string_view bytes, RecordingEffects& fx) {
  // The decoder lives for one call, so a sequence cannot be split over two calls. An ESC that ends
  // `bytes` is flushed to Esc and cannot join the bytes of the next call.
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed(bytes, keys);
  decoder.flush(keys);
  for (const auto& key : keys) handleKey(app, base::Context::background(), key, fx);
}

// Goes through shownCount and shownNode, which count rows after filter and sort. An index here,
// like app.selected, is a row of the shown list and not a position in the snapshot.
std::vector<std::string> shownNames(const App& app) {
  std::vector<std::string> out;
  for (int i = 0; i < shownCount(app); ++i) out.push_back(shownNode(app, i)->Name);
  return out;
}

// `before` sets up a filter or selection and `keys` is the typing under test. An empty `selected`
// means that no server is shown at all.
struct PromptCase {
  const char* name;
  std::string before;  // keys typed first, when the prompt is not open yet
  std::string keys;
  std::string filter;
  bool editing;
  std::vector<std::string> shown;
  std::string selected;  // name of the selected server
};

// While the prompt is open, j and q are text; after Enter they act as keys again. Esc in the
// prompt restores the filter that was there before, and a second Esc, now in the list, clears it.
// The selection follows the server and not the row: "jjj" selects web-2 in row 3, and after "/web"
// it is still selected in row 1. If the filter hides the selected server, the first shown one
// takes over, as "jj" on db then gives web-1.
TEST(FilterPrompt, EditsAndNarrowsTheList) {
  const std::vector<std::string> all{"web-1", "东京", "db", "web-2"};
  const PromptCase cases[] = {
      {"TypingNarrows", "", "/we", "we", true, {"web-1", "web-2"}, "web-1"},
      {"EnterKeeps", "", "/we\r", "we", false, {"web-1", "web-2"}, "web-1"},
      {"KeysActAgainAfterEnter", "", "/we\rj", "we", false, {"web-1", "web-2"}, "web-2"},
      {"KeysAreTextWhileEditing", "", "/jq", "jq", true, {}, ""},
      {"Utf8Text", "", "/东", "东", true, {"东京"}, "东京"},
      {"BackspaceOverMultiByte", "", "/东京\x7f", "东", true, {"东京"}, "东京"},
      {"BackspaceOnEmpty", "", "/\x7f\x7f", "", true, all, "web-1"},
      {"CtrlUClears", "", "/web\x15", "", true, all, "web-1"},
      {"EscPutsBackTheEarlierFilter", "/db\r", "/x" + esc, "db", false, {"db"}, "db"},
      {"EscTwiceClears", "/db\r", "/x" + esc + esc, "", false, all, "db"},
      {"EscInListClears", "/is:offline\r", esc, "", false, all, "web-1"},
      {"StateWords", "", "/is:online\r", "is:online", false, {"东京", "db", "web-2"}, "东京"},
      {"SelectionStaysWhileShown", "jjj", "/web", "web", true, {"web-1", "web-2"}, "web-2"},
      {"SelectionToFirstWhenHidden", "jj", "/web", "web", true, {"web-1", "web-2"}, "web-1"},
      {"CursorKeysIgnoredWhileEditing", "", "/d" + esc + "[A" + esc + "[H", "d", true, {"db"},
       "db"},
  };
  for (const auto& c : cases) {
    App app = namedFleet();
    RecordingEffects fx;
    fx.app = &app;
    typeKeys(app, c.before, fx);
    typeKeys(app, c.keys, fx);
    EXPECT_EQ(app.filter, c.filter) << c.name;
    EXPECT_EQ(app.editingFilter, c.editing) << c.name;
    EXPECT_EQ(shownNames(app), c.shown) << c.name;
    // Null when the filter leaves no row, as with "jq"; the row then expects an empty name.
    const komari::Node* sel = shownNode(app, app.selected);
    EXPECT_EQ(sel != nullptr ? sel->Name : "", c.selected) << c.name;
    // Checked for all rows, because a "q" typed into the prompt must never reach the quit action.
    EXPECT_FALSE(app.quit) << c.name;
  }
}

TEST(FilterPrompt, CtrlCStillQuitsAndDetailHasNoPrompt) {
  App app = namedFleet();
  RecordingEffects fx;
  fx.app = &app;
  typeKeys(app, "/we\x03", fx);
  EXPECT_TRUE(app.quit);

  // Assigning a new fleet to the same variable resets the state but keeps the address, so fx.app
  // stays valid.
  app = namedFleet();
  app.detail = true;
  typeKeys(app, "/", fx);
  EXPECT_FALSE(app.editingFilter);
}

// The selection must stay on "db" while its row moves: row 2 in server order, row 0 by name, row 3
// by name reversed. 东京 sorts after the ASCII names.
TEST(SortKeys, StepReverseAndKeepTheSelection) {
  App app = namedFleet();
  RecordingEffects fx;
  fx.app = &app;
  typeKeys(app, "jj", fx);  // on "db"
  typeKeys(app, "s", fx);
  EXPECT_EQ(app.sort, komari::SortKey::name);
  EXPECT_EQ(shownNames(app), (std::vector<std::string>{"db", "web-1", "web-2", "东京"}));
  EXPECT_EQ(shownNode(app, app.selected)->Name, "db");
  typeKeys(app, "S", fx);
  EXPECT_EQ(shownNames(app), (std::vector<std::string>{"东京", "web-2", "web-1", "db"}));
  EXPECT_EQ(shownNode(app, app.selected)->Name, "db");
  // Stepping to the next sort key keeps the reversal. Only the groups are turned round: the three
  // online servers stay in server order among themselves.
  typeKeys(app, "s", fx);  // status, still reversed: online first
  EXPECT_EQ(app.sort, komari::SortKey::status);
  EXPECT_EQ(shownNames(app), (std::vector<std::string>{"东京", "db", "web-2", "web-1"}));
  // The capital S undoes the reversal, then the run of s steps on from status until the keys wrap
  // round to server order. With that order, no reversal and no filter, viewActive must be false
  // again.
  typeKeys(app, "Sssssss" "s", fx);  // back to server order, not reversed
  EXPECT_EQ(app.sort, komari::SortKey::server);
  EXPECT_FALSE(app.viewActive);
  EXPECT_EQ(shownNames(app), (std::vector<std::string>{"web-1", "东京", "db", "web-2"}));
  // In the detail layer the sort keys do nothing.
  app.detail = true;
  typeKeys(app, "sS", fx);
  EXPECT_EQ(app.sort, komari::SortKey::server);
  EXPECT_FALSE(app.sortReverse);
}

TEST(HelpCard, OpensWithEitherKeyAndAnyKeyClosesIt) {
  // The three ways to open the card are "?" and the two sequences terminals commonly send for F1,
  // ESC O P and ESC [ 11 ~.
  for (const std::string& open : {std::string("?"), esc + "OP", esc + "[11~"}) {
    App app = namedFleet();
    RecordingEffects fx;
    fx.app = &app;
    typeKeys(app, open, fx);
    EXPECT_TRUE(app.help) << open;
    // The closing key does nothing else: "q" would quit, "j" move.
    typeKeys(app, "q", fx);
    EXPECT_FALSE(app.help);
    EXPECT_FALSE(app.quit);
    // Here one call both opens and closes the card. The j that closes it is used up by that, so
    // the selection stays on 0.
    typeKeys(app, "?j", fx);
    EXPECT_FALSE(app.help);
    EXPECT_EQ(app.selected, 0);
    // A mouse release or move is no key; a click is.
    typeKeys(app, "?" + esc + "[<0;5;5m" + esc + "[<32;6;6M", fx);
    EXPECT_TRUE(app.help);
    // In these mouse reports a final M is a press and a final m a release, and 32 added to the
    // button marks movement. The card therefore survives the two reports before this one and
    // closes on this press.
    typeKeys(app, esc + "[<0;5;5M", fx);
    EXPECT_FALSE(app.help);
  }
}

// Builds the report of a left button press. Callers count columns and rows from 0 while the report
// counts from 1, so click(65, 5) sends column 66 and row 6.
std::string click(int column, int row) {
  return "\x1b[<0;" + std::to_string(column + 1) + ";" + std::to_string(row + 1) + "M";
}

// Hands the keys of `bytes` to handleKey as typeKeys does, each once a frame
// of a `width` by `height` console has been drawn, as the loop draws one
// after every key: clicks land on what that frame shows.
void typeOnScreen(App& app, std::string_view bytes, RecordingEffects& fx, int width, int height) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed(bytes, keys);
  decoder.flush(keys);
  for (const auto& key : keys) {
    // Has to come before handleKey for each key, since an earlier key may have changed what is on
    // screen. Without it a click would be matched against a stale frame or none.
    composeFrame(app, width, height);
    handleKey(app, base::Context::background(), key, fx);
  }
}

TEST(Mouse, ClicksSelectAndOpenWheelMoves) {
  App app = namedFleet();
  RecordingEffects fx;
  fx.app = &app;
  // A 120-column frame: two cards of 58 columns with a 2-column gap to a
  // row, 9 lines high, below the 4 header lines.
  typeOnScreen(app, click(65, 5), fx, 120, 40);  // second card
  EXPECT_EQ(app.selected, 1);
  EXPECT_FALSE(app.detail);
  typeOnScreen(app, click(58, 5), fx, 120, 40);  // the gap between cards
  EXPECT_EQ(app.selected, 1);
  // The second row of cards starts at row 4 + 9 = 13, so row 14 lies inside it, and its first card
  // is index 2.
  typeOnScreen(app, click(2, 14), fx, 120, 40);  // first card of the second row
  EXPECT_EQ(app.selected, 2);
  typeOnScreen(app, click(2, 2), fx, 120, 40);  // the header
  EXPECT_EQ(app.selected, 2);
  typeOnScreen(app, "\x1b[<64;1;10M", fx, 120, 40);  // wheel up
  EXPECT_EQ(app.selected, 1);
  // Two wheel steps down go from 1 to 3, one server each, with a frame drawn between them.
  typeOnScreen(app, "\x1b[<65;1;10M\x1b[<65;1;10M", fx, 120, 40);
  EXPECT_EQ(app.selected, 3);
  // Selecting by click or wheel asks for no detail data; only the opening click below does.
  EXPECT_TRUE(fx.fetches.empty());
  typeOnScreen(app, click(65, 14), fx, 120, 40);  // the selected one again opens it
  EXPECT_TRUE(app.detail);
  ASSERT_EQ(fx.fetches.size(), 1U);
  EXPECT_EQ(fx.fetches[0].uuid, "id-web-2");

  // In the detail layer the tab bar is the third chrome line (row 6).
  typeOnScreen(app, click(30, 6), fx, 120, 40);  // " 3 history "
  EXPECT_EQ(app.tab, 2);
  typeOnScreen(app, click(0, 6), fx, 120, 40);
  EXPECT_EQ(app.tab, 0);
  // In the detail layer a wheel step scrolls the same 7 lines as the down action.
  typeOnScreen(app, "\x1b[<65;1;10M", fx, 120, 40);
  EXPECT_EQ(app.scroll, 7);

  // The table: three heading lines, then one row per server.
  app = namedFleet();
  app.mode = Mode::line;
  // The third table row, index 2: four header lines, three heading lines, then two rows above it.
  // The later click on row 4 + 3 + 7 would mean index 7, which four servers do not have, so the
  // selection stays.
  typeOnScreen(app, click(10, 4 + 3 + 2), fx, 80, 24);
  EXPECT_EQ(app.selected, 2);
  typeOnScreen(app, click(10, 4 + 3 + 7), fx, 80, 24);  // below the last row
  EXPECT_EQ(app.selected, 2);
}

// Clicks pick only what the frame drew: rows below the last whole row of
// cards, and the server a click would reach there, show nothing.
TEST(Mouse, BlankRowsBelowTheCardsPickNothing) {
  App app = namedFleet();
  RecordingEffects fx;
  fx.app = &app;
  // 20 rows: 15 body rows hold one row of cards (nine lines) and six blank
  // ones, where the second row of cards would start.
  typeOnScreen(app, click(2, 4 + 10), fx, 120, 20);
  EXPECT_EQ(app.selected, 0);
  typeOnScreen(app, click(65, 4 + 3), fx, 120, 20);
  EXPECT_EQ(app.selected, 1);
}

// On a console too narrow for the tab bar its labels scroll by; a click
// picks the tab whose label the frame showed under the pointer.
TEST(Mouse, ClickOnAScrollingTabBar) {
  // Different marquee frames give different scroll positions of the labels, so a fixed table of
  // label columns could not pass for all of them.
  for (const int marqueeFrame : {0, 9, 17, 24}) {
    App app = namedFleet();
    RecordingEffects fx;
    fx.app = &app;
    app.detail = true;
    app.marqueeFrame = marqueeFrame;
    // Draws the bar once just to find where the label stands. typeOnScreen then composes a frame
    // from the same App and size, and the click relies on both showing the bar at the same scroll
    // position.
    const state::Drawn frame = drawFrame(app, layoutFrame(app, 41, 24));
    const std::string bar = draw::stripANSI(frame.lines[4 + 2]);
    // The byte offset serves as the screen column, which holds as long as the text before the
    // label takes one byte per column. stripANSI is needed first, since style codes would shift
    // the offset.
    const std::size_t at = bar.find("hist");
    ASSERT_NE(at, std::string::npos) << bar;
    typeOnScreen(app, click(static_cast<int>(at), 4 + 2), fx, 41, 24);
    EXPECT_EQ(app.tab, 2) << marqueeFrame << ": " << bar;
  }
}

}  // namespace
}  // namespace tarn::tui
