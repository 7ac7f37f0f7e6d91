#pragma once
// Console input bytes become keys. The decoder keeps the bytes of an
// incomplete key (an escape sequence or a UTF-8 character cut by the end of a
// read) for the next read, so a key arrives whole however the input was split.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::tui::console {

// What a key is. Keys the dashboard binds nothing to (modified arrows,
// function keys past F1, unknown sequences) are still decoded as one key,
// so that none of their bytes is taken for another key.
enum class KeyKind {
  character,  // a printable character; `text` holds its UTF-8 bytes
  control,    // a control byte (Ctrl-C, Tab, Enter, Backspace...); `byte` holds it
  escape,     // Esc alone
  up,
  down,
  right,
  left,
  home,
  end,
  pageUp,
  pageDown,
  insert,
  del,
  f1,
  mouse,  // a mouse report; see `mouse`
  other,  // any other escape sequence
};

enum class MouseButton { left, middle, right, wheelUp, wheelDown, other };

// One mouse report, at 0-based cell coordinates.
struct MouseReport {
  MouseButton button = MouseButton::other;
  bool press = true;    // false for a release
  bool motion = false;  // reported while the pointer moves with a button held
  int column = 0;
  int row = 0;
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

struct Key {
  KeyKind kind = KeyKind::other;
  std::string text;        // character: the UTF-8 bytes
  unsigned char byte = 0;  // control: the byte
  // Shift, Alt and Ctrl held with a cursor or function key, as xterm encodes
  // them in the sequence's second parameter (its value minus one); 0 for none.
  int modifiers = 0;
  MouseReport mouse;
  friend bool operator==(const Key&, const Key&) = default;
};

// A decoder for one input stream. Not safe for use from two threads at once.
class KeyDecoder {
 public:
  // Decodes `bytes` after whatever an earlier call left pending, and appends
  // the complete keys to `out` in input order.
  void feed(std::string_view bytes, std::vector<Key>& out);
  // True while the bytes of an incomplete key wait for the rest.
  bool pending() const { return !pending_.empty(); }
  // Decodes the waiting bytes as if nothing followed them: a lone ESC becomes
  // Esc, ESC and an unfinished sequence become Esc and the sequence's bytes as
  // ordinary keys (as Alt with a key sends them), a cut UTF-8 character is
  // dropped.
  void flush(std::vector<Key>& out);

 private:
  // Decodes pending_ from the front; with `final` set nothing is left waiting.
  void decode(std::vector<Key>& out, bool final);

  std::string pending_;
  // Where the rest of a dropped over-long sequence stands, if one is open.
  enum class Skip { none, parameters, intermediates };
  Skip skip_ = Skip::none;
};

// Longest escape sequence kept waiting for its end; a longer one is dropped
// whole, however it is split between reads, so that a stream of parameter
// bytes cannot grow the buffer without bound.
inline constexpr std::size_t kMaxSequence = 64;

}  // namespace tarn::tui::console
