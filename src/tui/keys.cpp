#include "tui/keys.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <new>
#include <optional>

#include "komari/node_view.hpp"
#include "tui/detail/section.hpp"
#include "tui/detail/tabs.hpp"
#include "tui/state/key_bindings.hpp"
#include "tui/state/view.hpp"

namespace tarn::tui {

using namespace tui::console;
using namespace tui::state;

Action keyAction(const Key& key, Layer layer) {
  const std::optional<KeyCode> code = keyCodeOf(key);
  return code ? boundAction(*code, layer) : Action::none;
}

Action keyAction(const Key& key) {
  for (const LayerName& layer : kLayers) {
    if (const Action a = keyAction(key, layer.layer); a != Action::none) return a;
  }
  return Action::none;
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

bool tabNeedsDetail(const App& app) { return detail::detailTabAt(app.tab).needsDetail; }

namespace {

constexpr int kTabs = static_cast<int>(detail::kDetailTabs.size());
constexpr int kWindows = static_cast<int>(detailWindows.size());
// The list moves by servers, the detail layer scrolls by lines of its cards.
constexpr int kListPage = 10;
constexpr int kDetailStep = detail::kDetailCardHeight;
constexpr int kDetailPage = 3 * detail::kDetailCardHeight;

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

// The actions that work alike in every layer; false for any other.
bool applyShared(App& app, const base::Context& ctx, Action action, KeyEffects& effects) {
  switch (action) {
    case Action::open:
      openDetail(app, ctx, effects, false);
      return true;
    case Action::detailRefresh:
      openDetail(app, ctx, effects, true);
      return true;
    case Action::refresh:
      effects.requestRefresh();
      if (app.detail && hasNodes(app)) effects.fetchDetail(ctx, selectedUUID(app), true);
      return true;
    case Action::forceQuit:
      app.quit = true;
      return true;
    case Action::help:
      app.help = true;
      return true;
    case Action::ascii:
      app.style.ASCII = !app.style.ASCII;
      return true;
    case Action::suspend:
      effects.suspend();
      return true;
    default:
      return false;
  }
}

// The list layer: the actions move the selection and pick what is shown.
void applyList(App& app, Action action) {
  switch (action) {
    case Action::up:
      app.selected -= 1;
      return;
    case Action::down:
      app.selected += 1;
      return;
    case Action::pageUp:
      app.selected -= kListPage;
      return;
    case Action::pageDown:
      app.selected += kListPage;
      return;
    case Action::top:
      app.selected = 0;
      return;
    case Action::bottom:
      app.selected = shownCount(app) - 1;
      return;
    case Action::quit:
      app.quit = true;
      return;
    case Action::back:
      if (filtering(app)) {
        app.filter.clear();
        updateView(app);
      }
      return;
    case Action::filter:
      app.editingFilter = true;
      app.filterBefore = app.filter;
      return;
    case Action::sortNext:
      app.sort = komari::nextSortKey(app.sort);
      updateView(app);
      return;
    case Action::sortReverse:
      app.sortReverse = !app.sortReverse;
      updateView(app);
      return;
    case Action::mode:
      app.mode = app.mode == Mode::line ? Mode::sheet : Mode::line;
      return;
    default:
      return;
  }
}

// The detail layer: the actions scroll, or pick a tab or a time window and
// start from the top of it.
void applyDetail(App& app, Action action) {
  if (const int tab = actionTab(action); tab >= 0) {
    app.tab = tab;
    app.scroll = 0;
    return;
  }
  switch (action) {
    case Action::up:
      app.scroll -= kDetailStep;
      return;
    case Action::down:
      app.scroll += kDetailStep;
      return;
    case Action::pageUp:
      app.scroll -= kDetailPage;
      return;
    case Action::pageDown:
      app.scroll += kDetailPage;
      return;
    case Action::top:
      app.scroll = 0;
      return;
    case Action::bottom:
      app.scroll = 1 << 30;  // the detail layer clamps it to its last page
      return;
    case Action::quit:
    case Action::back:
      closeDetail(app);
      return;
    case Action::tabLeft:
      app.tab = (app.tab + kTabs - 1) % kTabs;
      break;
    case Action::tabRight:
      app.tab = (app.tab + 1) % kTabs;
      break;
    case Action::windowLeft:
      app.window = (app.window + kWindows - 1) % kWindows;
      break;
    case Action::windowRight:
      app.window = (app.window + 1) % kWindows;
      break;
    default:
      return;
  }
  app.scroll = 0;
}

void apply(App& app, const base::Context& ctx, Action action, KeyEffects& effects) {
  if (applyShared(app, ctx, action, effects)) return;
  switch (layerOf(app)) {
    case Layer::list:
      return applyList(app, action);
    case Layer::detail:
      return applyDetail(app, action);
  }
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
          return handleAction(app, ctx, keyAction(key, layerOf(app)), effects);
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

// A mouse report: clicks on what the last frame drew select and open servers
// or switch tabs, the wheel moves the selection or scrolls.
void handleMouse(App& app, const base::Context& ctx, const MouseReport& m, KeyEffects& effects) {
  if (!m.press || m.motion) return;
  if (m.button == MouseButton::wheelUp) return handleAction(app, ctx, Action::up, effects);
  if (m.button == MouseButton::wheelDown) return handleAction(app, ctx, Action::down, effects);
  if (m.button != MouseButton::left) return;
  const Hit* hit = app.hits.at(m.column, m.row);
  if (hit == nullptr) return;
  switch (hit->target) {
    case Target::tab:
      return handleAction(app, ctx, tabAction(hit->index), effects);
    case Target::node:
      if (app.detail) return;  // a list drawn before the detail layer opened
      if (hit->index == app.selected) return handleAction(app, ctx, Action::open, effects);
      app.selected = hit->index;
      return handleAction(app, ctx, Action::none, effects);
    case Target::window:
      return;  // the time window changes by key only
  }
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
  handleAction(app, ctx, keyAction(key, layerOf(app)), effects);
}

}  // namespace tarn::tui
