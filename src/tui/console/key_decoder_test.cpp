/*
 * Feeds byte strings to a KeyDecoder and compares the keys it returns, written as short texts by
 * describe, with the texts a table row expects. The kStreams rows share one parameterised test
 * that cuts each stream at every position and ends with flush, so a row lists the keys of a stream
 * that is over. A second table leaves flush out and looks at what still waits after one read. The
 * last two tests cover a burst cut inside a sequence and a sequence longer than the decoder keeps.
 */
#include "tui/console/key_decoder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tarn::tui::console {
namespace {

// A key as a short text, so that a table row reads as the keys it expects.
std::string describe(const Key& k) {
  // The number is xterm's parameter minus one: ESC [1;5A reads as "up+4", and a plain arrow as
  // "up".
  std::string mods = k.modifiers != 0 ? fmt::format("+{}", k.modifiers) : "";
  switch (k.kind) {
    case KeyKind::character:
      return "'" + k.text + "'";
    case KeyKind::control:
      return fmt::format("^{}", static_cast<int>(k.byte));
    case KeyKind::escape:
      return "esc";
    case KeyKind::up:
      return "up" + mods;
    case KeyKind::down:
      return "down" + mods;
    case KeyKind::right:
      return "right" + mods;
    case KeyKind::left:
      return "left" + mods;
    case KeyKind::home:
      return "home" + mods;
    case KeyKind::end:
      return "end" + mods;
    case KeyKind::pageUp:
      return "pgup" + mods;
    case KeyKind::pageDown:
      return "pgdn" + mods;
    case KeyKind::insert:
      return "ins" + mods;
    case KeyKind::del:
      return "del" + mods;
    case KeyKind::f1:
      return "f1" + mods;
    case KeyKind::mouse: {
      // Indexed by the enumerator's value, so the names must stay in the order of MouseButton; an
      // enumerator added without a name here would shift them or read past the end.
      constexpr const char* buttons[] = {"left",    "middle",    "right",
                                         "wheelup", "wheeldown", "other"};
      return fmt::format("mouse {} {}{} {},{}", buttons[static_cast<int>(k.mouse.button)],
                         k.mouse.press ? "press" : "release", k.mouse.motion ? " motion" : "",
                         k.mouse.column, k.mouse.row);
    }
    case KeyKind::other:
      return "other";
  }
  // Reached only by a kind outside the enumerators, since each case above returns.
  return "?";
}

std::vector<std::string> describeAll(const std::vector<Key>& keys) {
  std::vector<std::string> out;
  for (const auto& k : keys) out.push_back(describe(k));
  return out;
}

using Keys = std::vector<std::string>;

struct StreamCase {
  const char* name;
  std::string bytes;
  Keys want;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
  // struct's contents.
  friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

// A std::string, so that + joins it to literals. It must stay above kStreams, whose initialisers
// read it and run after it in the order of this file.
const std::string esc = "\x1b";

// SGR mouse reports count cells from 1, so 10;5 is expected as 9,4. The old form sends each value
// as a byte raised by 32: a space is button 0, '!' is cell 1 and so 0 here, and '#' is 3, a
// release that does not tell which button. A sequence broken by a control byte yields no key of
// its own, while one cut by the end of the stream comes out as Esc and its bytes. A broken UTF-8
// character loses only its own bytes, so the '(' after \xc3 survives.
const StreamCase kStreams[] = {
    {"Letters", "jk", {"'j'", "'k'"}},
    {"Controls", "\x03\t\r\n\x1a\x7f\x15", {"^3", "^9", "^13", "^10", "^26", "^127", "^21"}},
    {"Space", " ", {"' '"}},
    {"Arrows", esc + "[A" + esc + "[B" + esc + "[C" + esc + "[D", {"up", "down", "right", "left"}},
    {"ThreeUpsInOneBurst", esc + "[A" + esc + "[A" + esc + "[A", {"up", "up", "up"}},
    {"ApplicationArrows", esc + "OA" + esc + "OD", {"up", "left"}},
    {"PageKeys", esc + "[5~" + esc + "[6~", {"pgup", "pgdn"}},
    {"HomeEndForms",
     esc + "[H" + esc + "[F" + esc + "OH" + esc + "OF" + esc + "[1~" + esc + "[4~" + esc + "[7~" +
         esc + "[8~",
     {"home", "end", "home", "end", "home", "end", "home", "end"}},
    {"InsertDelete", esc + "[2~" + esc + "[3~", {"ins", "del"}},
    {"F1Forms", esc + "OP" + esc + "[11~" + esc + "[1;5P", {"f1", "f1", "f1+4"}},
    {"OtherFunctionKeys", esc + "OQ" + esc + "[15~" + esc + "[24~", {"other", "other", "other"}},
    {"ModifiedArrows", esc + "[1;5A" + esc + "[1;2D" + esc + "[1;3H", {"up+4", "left+1", "home+2"}},
    {"ModifiedDelete", esc + "[3;5~", {"del+4"}},
    {"ShiftTab", esc + "[Z", {"other"}},
    {"SequenceThenLetter", esc + "[6~j", {"pgdn", "'j'"}},
    {"LetterFinalIsPartOfSequence", esc + "[6j", {"other"}},
    {"LoneEsc", esc, {"esc"}},
    {"AltLetter", esc + "q", {"esc", "'q'"}},
    {"EscEsc", esc + esc, {"esc", "esc"}},
    {"EscThenArrow", esc + esc + "[A", {"esc", "up"}},
    {"UnfinishedCsiAtEnd", esc + "[", {"esc", "'['"}},
    {"UnfinishedSs3AtEnd", esc + "O", {"esc", "'O'"}},
    {"UnfinishedParametersAtEnd", esc + "[1;5", {"esc", "'['", "'1'", "';'", "'5'"}},
    {"ControlByteBreaksSequence", esc + "[1\rj", {"^13", "'j'"}},
    {"Utf8", "é东\xf0\x9f\x87\xaf", {"'é'", "'东'", "'\xf0\x9f\x87\xaf'"}},
    {"InvalidBytesDropped", "\xff\x80x\xc3(", {"'x'", "'('"}},
    {"CutUtf8AtEndDropped", "a\xe4\xb8", {"'a'"}},
    {"SgrMousePress", esc + "[<0;10;5M", {"mouse left press 9,4"}},
    {"SgrMouseRelease", esc + "[<0;10;5m", {"mouse left release 9,4"}},
    {"SgrMouseWheel",
     esc + "[<64;1;1M" + esc + "[<65;200;60M",
     {"mouse wheelup press 0,0", "mouse wheeldown press 199,59"}},
    {"SgrMouseRightAndDrag",
     esc + "[<2;3;4M" + esc + "[<32;5;6M",
     {"mouse right press 2,3", "mouse left press motion 4,5"}},
    {"SgrMouseModifiersIgnored", esc + "[<16;7;8M", {"mouse left press 6,7"}},
    {"SgrMouseMalformed", esc + "[<0;10M", {"other"}},
    {"OldMouseEncoding",
     esc + "[M !!" + esc + "[M#!!",
     {"mouse left press 0,0", "mouse other release 0,0"}},
    {"TerminalReplyIgnored", esc + "[?1;2c", {"other"}},
    {"Empty", "", {}},
};

class KeyDecoderTest : public ::testing::TestWithParam<StreamCase> {};

// Fed in one piece, and then in every split into two reads: the keys are the
// same each time.
TEST_P(KeyDecoderTest, DecodesWholeAndInEverySplit) {
  const auto& c = GetParam();
  // The first and last cuts leave one of the reads empty and so cover the stream in one piece. A
  // stream of n bytes runs n + 1 times, so the empty one still runs once.
  for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
    // A new decoder for each cut, so that nothing left waiting by one split can change the next.
    KeyDecoder d;
    std::vector<Key> keys;
    d.feed(std::string_view(c.bytes).substr(0, cut), keys);
    d.feed(std::string_view(c.bytes).substr(cut), keys);
    // Settles a tail that could still grow: without it the LoneEsc row would get no key at all.
    d.flush(keys);
    EXPECT_EQ(describeAll(keys), c.want) << "split at " << cut;
    EXPECT_FALSE(d.pending());
  }
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, KeyDecoderTest, ::testing::ValuesIn(kStreams),
                         [](const auto& row) { return std::string(row.param.name); });

struct PendingCase {
  const char* name;
  std::string bytes;
  bool pending;
  Keys before;  // the keys decoded before the end of the read
};

// What waits at the end of a read, and what is out already.
TEST(KeyDecoder, KeepsOnlyAnUnfinishedTailWaiting) {
  // ArrowThenEsc shows that a waiting tail does not hold back the keys in front of it. AltLetter
  // waits for nothing: ESC followed by x starts no sequence, so both keys come out without a
  // flush.
  const PendingCase cases[] = {
      {"LoneEsc", esc, true, {}},
      {"EscBracket", esc + "[", true, {}},
      {"Parameters", esc + "[1;", true, {}},
      {"MousePrefix", esc + "[<0;1", true, {}},
      {"OldMouseHalf", esc + "[M !", true, {}},
      {"CutCharacter", "j\xe4", true, {"'j'"}},
      {"ArrowThenEsc", esc + "[A" + esc, true, {"up"}},
      {"Complete", esc + "[A", false, {"up"}},
      {"AltLetter", esc + "x", false, {"esc", "'x'"}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    std::vector<Key> keys;
    d.feed(c.bytes, keys);
    EXPECT_EQ(d.pending(), c.pending) << c.name;
    EXPECT_EQ(describeAll(keys), c.before) << c.name;
  }
}

TEST(KeyDecoder, ReadsOfEightBytesJoin) {
  // Three Up arrows in one burst, read 8 bytes at a time.
  const std::string burst = esc + "[A" + esc + "[A" + esc + "[A";
  KeyDecoder d;
  std::vector<Key> keys;
  // An arrow takes three bytes, so eight hold two of them and the ESC [ of the third, which has to
  // wait.
  d.feed(std::string_view(burst).substr(0, 8), keys);
  EXPECT_EQ(describeAll(keys), (Keys{"up", "up"}));
  // This read is the single byte A, which would come out as a letter if the two bytes before it
  // had been lost.
  d.feed(std::string_view(burst).substr(8), keys);
  EXPECT_EQ(describeAll(keys), (Keys{"up", "up", "up"}));
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, EndlessSequenceIsDropped) {
  KeyDecoder d;
  std::vector<Key> keys;
  std::string endless = esc + "[";
  // With ESC [ this makes 202 bytes, well over kMaxSequence (64), and no final byte among them.
  for (int i = 0; i < 100; ++i) endless += "1;";
  d.feed(endless, keys);
  // Nothing is buffered although the sequence is still open; the decoder only remembers that it is
  // skipping one.
  EXPECT_FALSE(d.pending());
  // The sequence is dropped whole, as if it had come in one read: its final
  // byte still belongs to it, and what follows is decoded as usual.
  d.feed("jk", keys);
  // The j is that final byte, so only the k is a key.
  EXPECT_EQ(describeAll(keys), (Keys{"'k'"}));
  KeyDecoder whole;
  std::vector<Key> same;
  whole.feed(endless + "jk", same);
  EXPECT_EQ(describeAll(same), (Keys{"'k'"}));
}

}  // namespace
}  // namespace tarn::tui::console
