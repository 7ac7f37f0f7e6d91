#include "tui/keys.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <new>

#include "komari/node_view.hpp"
#include "tui/detail/chrome.hpp"
#include "tui/list/line_layout.hpp"
#include "tui/list/sheet_layout.hpp"
#include "tui/state/view.hpp"

namespace tarn::tui {

using namespace tui::console;
using namespace tui::state;

namespace {

struct ByteAction {
  unsigned char byte;
  Action action;
};

// The actions of control bytes and of ASCII characters.
// Backspace is 127 on most terminals and 8 in a Windows console.
constexpr ByteAction kByteActions[] = {
    {3, Action::forceQuit},       {8, Action::back},
    {9, Action::tabRight},
    {10, Action::open},           {13, Action::open},
    {26, Action::suspend},        {'1', Action::tab1},
    {'2', Action::tab2},          {'3', Action::tab3},
    {'4', Action::tab4},          {'5', Action::tab5},
    {'a', Action::ascii},         {'A', Action::ascii},
    {'b', Action::back},          {'B', Action::back},
    {127, Action::back},          {'d', Action::detailRefresh},
    {'D', Action::detailRefresh}, {'g', Action::top},
    {'G', Action::bottom},        {'h', Action::tabLeft},
    {'j', Action::down},          {'k', Action::up},
    {'l', Action::tabRight},      {'m', Action::mode},
    {'M', Action::mode},          {'o', Action::open},
    {'O', Action::open},          {'q', Action::quit},
    {'Q', Action::quit},          {'r', Action::refresh},
    {'R', Action::refresh},       {'[', Action::windowLeft},
    {']', Action::windowRight},   {'/', Action::filter},  {'s', Action::sortNext},
    {'S', Action::sortReverse},   {'?', Action::help},
};

Action byteAction(unsigned char b) {
  for (const auto& entry : kByteActions) {
    if (entry.byte == b) return entry.action;
  }
  return Action::none;
}

}  // namespace

Action keyAction(const Key& key) {
  // A cursor or function key held with Shift, Alt or Ctrl is bound to nothing.
  if (key.modifiers != 0) return Action::none;
  switch (key.kind) {
    case KeyKind::control:
      return byteAction(key.byte);
    case KeyKind::character:
      return key.text.size() == 1 ? byteAction(static_cast<unsigned char>(key.text[0]))
                                  : Action::none;
    case KeyKind::escape:
      return Action::back;
    case KeyKind::up:
      return Action::up;
    case KeyKind::down:
      return Action::down;
    case KeyKind::right:
      return Action::tabRight;
    case KeyKind::left:
      return Action::tabLeft;
    case KeyKind::pageUp:
      return Action::pageUp;
    case KeyKind::pageDown:
      return Action::pageDown;
    case KeyKind::home:
      return Action::top;
    case KeyKind::end:
      return Action::bottom;
    case KeyKind::f1:
      return Action::help;
    default:
      return Action::none;
  }
}

std::vector<Key> KeyStream::feed(std::string_view bytes) {
  std::vector<Key> out;
  bool started = false;
  {
    std::lock_guard lock(mu_);
    const bool before = decoder_.pending();
    decoder_.feed(bytes, out);
    if (!decoder_.pending()) {
      wait_ = 0;
    } else if (!before) {
      wait_ = ++waits_;
      started = true;
    }
  }
  if (started && wake_) wake_->notify();
  return out;
}

std::uint64_t KeyStream::waiting() const {
  std::lock_guard lock(mu_);
  return wait_;
}

std::vector<Key> KeyStream::expire(std::uint64_t which) {
  std::vector<Key> out;
  std::lock_guard lock(mu_);
  if (which == 0 || which != wait_) return out;
  decoder_.flush(out);
  wait_ = 0;
  return out;
}

void readKeys(std::shared_ptr<BoundedQueue<Key>> keyCh, std::shared_ptr<KeyStream> stream,
              std::shared_ptr<Console> console, base::Context ctx) {
  std::array<char, 8> buffer{};
  for (;;) {
    if (ctx.done()) return;
    std::size_t got = 0;
    switch (console->read(buffer, got)) {
      case ReadOutcome::failed:
        return;
      case ReadOutcome::endOfInput:
        // Keep reading as the input may come back, but without spinning on
        // an input that keeps reporting its end.
        ctx.waitUntil(base::Clock::now() + std::chrono::milliseconds(100));
        continue;
      case ReadOutcome::data:
        break;
    }
    // With the memory gone the keys of this read are lost, as keys beyond
    // a full queue are; the reader stays for the next ones.
    try {
      for (auto& key : stream->feed(std::string_view(buffer.data(), got))) {
        keyCh->tryPush(std::move(key));
      }
    } catch (const std::bad_alloc&) {
    }
  }
}

void clampSelection(App& app) {
  const int count = shownCount(app);
  if (count == 0) {
    app.selected = 0;
    app.scroll = 0;
    return;
  }
  if (app.selected < 0) app.selected = 0;
  if (app.selected >= count) app.selected = count - 1;
}

bool tabNeedsDetail(const App& app) { return app.tab == 2 || app.tab == 3; }

namespace {

constexpr int kTabs = static_cast<int>(detailTabs.size());
constexpr int kWindows = static_cast<int>(detailWindows.size());

bool hasNodes(const App& app) { return shownCount(app) > 0; }

void openDetail(App& app, const base::Context& ctx, KeyEffects& effects, bool force) {
  if (!hasNodes(app)) return;
  app.detail = true;
  app.scroll = 0;
  clampSelection(app);
  effects.fetchDetail(ctx, selectedUUID(app), force);
}

void closeDetail(App& app) {
  app.detail = false;
  app.scroll = 0;
}

// Moves the selection in the list layer or scrolls the detail layer.
void move(App& app, int listStep, int detailStep) {
  if (app.detail) {
    app.scroll += detailStep;
  } else {
    app.selected += listStep;
  }
}

void apply(App& app, const base::Context& ctx, Action action, KeyEffects& effects) {
  const bool detail = app.detail;
  switch (action) {
    case Action::up:
      return move(app, -1, -7);
    case Action::down:
      return move(app, 1, 7);
    case Action::pageUp:
      return move(app, -10, -21);
    case Action::pageDown:
      return move(app, 10, 21);
    case Action::top:
      if (detail)
        app.scroll = 0;
      else
        app.selected = 0;
      return;
    case Action::bottom:
      if (detail) {
        app.scroll = 1 << 30;  // the detail layer clamps it to its last page
      } else {
        app.selected = shownCount(app) - 1;
      }
      return;
    case Action::open:
      return openDetail(app, ctx, effects, false);
    case Action::detailRefresh:
      return openDetail(app, ctx, effects, true);
    case Action::refresh:
      effects.requestRefresh();
      if (detail && hasNodes(app)) effects.fetchDetail(ctx, selectedUUID(app), true);
      return;
    case Action::quit:
      if (detail)
        closeDetail(app);
      else
        app.quit = true;
      return;
    case Action::forceQuit:
      app.quit = true;
      return;
    case Action::back:
      if (detail) {
        closeDetail(app);
      } else if (filtering(app)) {
        app.filter.clear();
        updateView(app);
      }
      return;
    case Action::filter:
      if (detail) return;
      app.editingFilter = true;
      app.filterBefore = app.filter;
      return;
    case Action::sortNext:
    case Action::sortReverse:
      if (detail) return;
      if (action == Action::sortNext) {
        app.sort = komari::nextSortKey(app.sort);
      } else {
        app.sortReverse = !app.sortReverse;
      }
      updateView(app);
      return;
    case Action::help:
      app.help = true;
      return;
    case Action::mode:
      if (!detail) app.mode = app.mode == Mode::line ? Mode::sheet : Mode::line;
      return;
    case Action::ascii:
      app.style.ASCII = !app.style.ASCII;
      return;
    case Action::suspend:
      effects.suspend();
      return;
    case Action::tab1:
    case Action::tab2:
    case Action::tab3:
    case Action::tab4:
    case Action::tab5:
      if (!detail) return;
      app.tab = static_cast<int>(action) - static_cast<int>(Action::tab1);
      break;
    case Action::tabLeft:
      if (!detail) return;
      app.tab = (app.tab + kTabs - 1) % kTabs;
      break;
    case Action::tabRight:
      if (!detail) return;
      app.tab = (app.tab + 1) % kTabs;
      break;
    case Action::windowLeft:
      if (!detail) return;
      app.window = (app.window + kWindows - 1) % kWindows;
      break;
    case Action::windowRight:
      if (!detail) return;
      app.window = (app.window + 1) % kWindows;
      break;
    case Action::none:
      return;
  }
  app.scroll = 0;
}

}  // namespace

void handleAction(App& app, const base::Context& ctx, Action action, KeyEffects& effects) {
  const int selected = app.selected;
  const int tab = app.tab;
  const int window = app.window;
  apply(app, ctx, action, effects);
  clampSelection(app);
  if (app.scroll < 0) app.scroll = 0;
  if (!app.detail || !hasNodes(app)) return;
  if (app.selected == selected && app.tab == tab && app.window == window && !tabNeedsDetail(app)) {
    return;
  }
  effects.fetchDetail(ctx, selectedUUID(app), false);
}

namespace {

// The header lines above every body, where mouse rows start counting.
constexpr int kFrameHeaderLines = 4;

// Drops the last UTF-8 character of `s`.
void dropLastCharacter(std::string& s) {
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((b & 0xc0) != 0x80) return;  // not a continuation byte: a whole character is gone
  }
}

// A key while the filter prompt is open: text edits the filter, which the
// list follows as it is typed.
void editFilter(App& app, const base::Context& ctx, const Key& key, KeyEffects& effects) {
  switch (key.kind) {
    case KeyKind::character:
      app.filter += key.text;
      break;
    case KeyKind::escape:
      app.filter = app.filterBefore;
      app.editingFilter = false;
      break;
    case KeyKind::control:
      switch (key.byte) {
        case 8:
        case 127:
          dropLastCharacter(app.filter);
          break;
        case 21:  // Ctrl-U
          app.filter.clear();
          break;
        case 10:
        case 13:
          app.editingFilter = false;
          return;
        case 3:
        case 26:
          // Quitting and suspending work while typing too.
          return handleAction(app, ctx, keyAction(key), effects);
        default:
          return;
      }
      break;
    default:
      return;
  }
  updateView(app);
  clampSelection(app);
}

// A mouse report: clicks select and open servers or switch tabs, the wheel
// moves the selection or scrolls.
void handleMouse(App& app, const base::Context& ctx, const MouseReport& m,
                 KeyEffects& effects) {
  if (!m.press || m.motion) return;
  if (m.button == MouseButton::wheelUp) return handleAction(app, ctx, Action::up, effects);
  if (m.button == MouseButton::wheelDown) return handleAction(app, ctx, Action::down, effects);
  if (m.button != MouseButton::left) return;
  const int bodyRow = m.row - kFrameHeaderLines;
  if (app.detail) {
    if (bodyRow != detail::kTabBarRow) return;
    const int tab = detail::detailTabAt(m.column);
    if (tab < 0) return;
    return handleAction(app, ctx, static_cast<Action>(static_cast<int>(Action::tab1) + tab),
                        effects);
  }
  const int bodyHeight = app.frameHeight - kFrameHeaderLines - 1;
  if (bodyRow < 0 || bodyRow >= bodyHeight) return;
  const int at = app.mode == Mode::line
                     ? list::lineNodeAt(app, bodyRow)
                     : list::sheetNodeAt(app, app.frameWidth, bodyRow, m.column);
  if (at < 0) return;
  if (at == app.selected) return handleAction(app, ctx, Action::open, effects);
  app.selected = at;
  handleAction(app, ctx, Action::none, effects);
}

}  // namespace

void handleKey(App& app, const base::Context& ctx, const Key& key, KeyEffects& effects) {
  if (app.help) {
    // Any key closes the help card and does nothing else; the pointer moving
    // or a button let go is no key.
    if (key.kind == KeyKind::mouse && (!key.mouse.press || key.mouse.motion)) return;
    app.help = false;
    return;
  }
  if (app.editingFilter) return editFilter(app, ctx, key, effects);
  if (key.kind == KeyKind::mouse) return handleMouse(app, ctx, key.mouse, effects);
  handleAction(app, ctx, keyAction(key), effects);
}

}  // namespace tarn::tui
