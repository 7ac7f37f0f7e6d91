#pragma once
// The dashboard's keys, declared once. Each row of kKeyBindings binds some
// keys to an action in one layer (or in every layer) and may open a line of
// the key help and a hint of the footer. The key dispatch, the help card,
// `tarn help keys` and the footers are all read from the table, so a new key
// is one new row (and the handling of its action).

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tui/console/key_decoder.hpp"
#include "tui/state/action.hpp"
#include "tui/state/layer.hpp"

namespace tarn::tui::state {

// The layers a binding acts in.
class Layers {
 public:
  // A row names one layer by itself.
  constexpr Layers(Layer layer) : bits_(1U << static_cast<unsigned>(layer)) {}  // NOLINT
  static constexpr Layers every() { return Layers(~0U); }
  constexpr bool has(Layer layer) const { return (bits_ & Layers(layer).bits_) != 0; }
  constexpr bool meets(Layers other) const { return (bits_ & other.bits_) != 0; }

 private:
  constexpr explicit Layers(unsigned bits) : bits_(bits) {}
  unsigned bits_;
};

inline constexpr Layers kEveryLayer = Layers::every();

// A key as bindings name it: a key that sends one byte (a printable ASCII
// character or a control byte such as Enter or Ctrl-C) by that byte, any
// other by the kind the decoder gives it.
struct KeyCode {
  console::KeyKind kind = console::KeyKind::other;  // `character` for a one-byte key
  unsigned char byte = 0;
  friend constexpr bool operator==(KeyCode, KeyCode) = default;
};

// The code of a decoded key; none for a key no binding can name (a cursor or
// function key held with Shift, Alt or Ctrl, a character of several bytes, a
// mouse report).
std::optional<KeyCode> keyCodeOf(const console::Key& key);

// One key of a binding row and how far its action lies from the row's.
struct BoundKey {
  KeyCode code;
  int step = 0;
};

// The keys of a row, read from a text of blank-separated names: a printable
// ASCII character stands for itself; Up, Down, Left, Right, PgUp, PgDn,
// Home, End, Esc, F1, Enter, Tab, Backspace and Ctrl-A .. Ctrl-Z name the
// other keys; "Tabs" stands for the digits 1 to kDetailTabCount, the n-th
// bound to the n-th action from the row's (tab1, tab2, ...). A name that is
// none of these does not compile.
class KeySet {
 public:
  // Rows write their keys as text.
  consteval KeySet(const char* text) {  // NOLINT
    const std::string_view names(text);
    std::size_t at = 0;
    while (at < names.size()) {
      if (names[at] == ' ') {
        ++at;
        continue;
      }
      const std::size_t end = std::min(names.find(' ', at), names.size());
      add(names.substr(at, end - at));
      at = end;
    }
  }
  constexpr std::span<const BoundKey> keys() const { return {keys_.data(), count_}; }

 private:
  consteval void push(KeyCode code, int step = 0) {
    if (count_ == keys_.size()) throw "too many keys in one binding row";
    keys_[count_++] = BoundKey{code, step};
  }
  consteval void add(std::string_view name) {
    using console::KeyKind;
    struct Named {
      std::string_view name;
      KeyCode code;
    };
    constexpr Named kNamed[] = {
        {"Up", {KeyKind::up}},
        {"Down", {KeyKind::down}},
        {"Left", {KeyKind::left}},
        {"Right", {KeyKind::right}},
        {"PgUp", {KeyKind::pageUp}},
        {"PgDn", {KeyKind::pageDown}},
        {"Home", {KeyKind::home}},
        {"End", {KeyKind::end}},
        {"Esc", {KeyKind::escape}},
        {"F1", {KeyKind::f1}},
        {"Enter", {KeyKind::character, 13}},
        {"Tab", {KeyKind::character, 9}},
        {"Backspace", {KeyKind::character, 127}},
    };
    for (const Named& n : kNamed) {
      if (n.name == name) return push(n.code);
    }
    if (name == "Tabs") {
      for (int i = 0; i < kDetailTabCount; ++i) {
        push({KeyKind::character, static_cast<unsigned char>('1' + i)}, i);
      }
      return;
    }
    if (name.size() == 6 && name.starts_with("Ctrl-") && name[5] >= 'A' && name[5] <= 'Z') {
      return push({KeyKind::character, static_cast<unsigned char>(name[5] - 'A' + 1)});
    }
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
      return push({KeyKind::character, static_cast<unsigned char>(name[0])});
    }
    throw "unknown key name";
  }

  std::array<BoundKey, 10> keys_{};
  std::size_t count_ = 0;
};

// One row of the key table. `helpKeys` and `help` make a line of the key
// help ("  " + helpKeys in 19 columns + help) in each layer of the row, and
// `hint` a piece of the footer; a row without them binds keys the help
// names on another row, or none at all. In `helpKeys` and `hint`, "{tabs}"
// stands for the digit keys of the tabs ("1-5").
struct KeyBinding {
  Layers layers;
  KeySet keys;
  Action action = Action::none;
  std::string_view helpKeys = {};
  std::string_view help = {};
  std::string_view hint = {};
};

// clang-format off
inline constexpr KeyBinding kKeyBindings[] = {
    // layers       keys                        action                 help keys         help                                              footer
    {Layer::list,   "Up k",                     Action::up,            "Up/k, Down/j",   "select server",                                  "↑↓/jk select"},
    {Layer::list,   "Down j",                   Action::down},
    {Layer::list,   "PgUp",                     Action::pageUp,        "PgUp, PgDn",     "jump faster"},
    {Layer::list,   "PgDn",                     Action::pageDown},
    {Layer::list,   "Enter Ctrl-J o O",         Action::open,          "Enter/o",        "open selected server detail",                    "Enter detail"},
    {Layer::list,   "m M",                      Action::mode,          "m",              "switch line/sheet mode",                         "m mode"},
    {Layer::list,   "r R",                      Action::refresh,       "r",              "refresh now",                                    "r refresh"},
    {Layer::list,   "d D",                      Action::detailRefresh, "d",              "open or reload selected server detail data"},
    {Layer::list,   "a A",                      Action::ascii,         "a",              "toggle ASCII compatibility mode",                "a ascii"},
    {Layer::list,   "q Q",                      Action::quit,          "q, Ctrl-C",      "quit",                                           "q quit"},
    {Layer::list,   "Home g",                   Action::top,           "Home/g, End/G",  "first or last server"},
    {Layer::list,   "End G",                    Action::bottom},
    {Layer::list,   "/",                        Action::filter,        "/",              "filter servers (Enter keeps, Esc clears)"},
    {Layer::list,   "Esc b B Backspace Ctrl-H", Action::back},  // clears a kept filter
    {Layer::list,   "s",                        Action::sortNext,      "s, S",           "next sort key, reverse the order"},
    {Layer::list,   "S",                        Action::sortReverse},

    {Layer::detail, "Esc b B Backspace Ctrl-H", Action::back,          "Esc, b, q",      "return to list layer",                           "Esc/q back"},
    {Layer::detail, "q Q",                      Action::quit},
    {Layer::detail, "h Left",                   Action::tabLeft,       "h/l, {tabs}, Tab", "switch detail tabs",                           "{tabs}/h/l tabs"},
    {Layer::detail, "l Right Tab",              Action::tabRight},
    {Layer::detail, "Tabs",                     Action::tab1},
    {Layer::detail, "[",                        Action::windowLeft,    "[, ]",           "switch time window",                             "[ ] window"},
    {Layer::detail, "]",                        Action::windowRight},
    {Layer::detail, "Up k",                     Action::up,            "Up/k, Down/j",   "scroll one card",                                "j/k scroll"},
    {Layer::detail, "Down j",                   Action::down},
    {Layer::detail, "PgUp",                     Action::pageUp,        "PgUp, PgDn",     "scroll faster"},
    {Layer::detail, "PgDn",                     Action::pageDown},
    {Layer::detail, "Home g",                   Action::top,           "Home/g, End/G",  "top or bottom"},
    {Layer::detail, "End G",                    Action::bottom},
    {Layer::detail, "r R",                      Action::refresh,       {},               {},                                               "r refresh"},
    {Layer::detail, "d D",                      Action::detailRefresh, {},               {},                                               "d reload"},
    {Layer::detail, "Enter Ctrl-J o O",         Action::open},  // opens the server again, from the top
    {Layer::detail, "a A",                      Action::ascii},

    {kEveryLayer,   "Ctrl-C",                   Action::forceQuit},
    {kEveryLayer,   "Ctrl-Z",                   Action::suspend},
    {kEveryLayer,   "? F1",                     Action::help,          "?, F1",          "show these keys"},
    {Layer::list,   "",                         Action::none,          "mouse",          "click selects or opens, wheel moves (--mouse)"},
    {Layer::detail, "",                         Action::none,          "mouse",          "click a tab, wheel scrolls (--mouse)"},
};
// clang-format on

// The action `code` is bound to in `layer`; Action::none for none.
Action boundAction(KeyCode code, Layer layer);

// The lines of the key help of `layer`, in table order.
const std::vector<std::string>& keyHelpLines(Layer layer);

// The footer of `layer`: its hints, three blanks apart, with one blank at
// either end.
const std::string& keyFooter(Layer layer);

}  // namespace tarn::tui::state
