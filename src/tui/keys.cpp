#include "tui/keys.hpp"

#include <array>
#include <chrono>
#include <cstddef>

namespace tarn::tui {

using namespace tui::console;
using namespace tui::state;

namespace {

constexpr char kEsc = 27;

struct ByteAction {
  unsigned char byte;
  std::string_view action;
};

// The actions of single bytes outside an escape sequence.
constexpr ByteAction kByteActions[] = {
    {3, "force-quit"},       {9, "tab-right"}, {10, "open"},       {13, "open"},
    {26, "suspend"},         {'1', "tab-1"},   {'2', "tab-2"},     {'3', "tab-3"},
    {'4', "tab-4"},          {'5', "tab-5"},   {'a', "ascii"},     {'A', "ascii"},
    {'b', "back"},           {'B', "back"},    {127, "back"},      {'d', "detail-refresh"},
    {'D', "detail-refresh"}, {'g', "top"},     {'G', "bottom"},    {'h', "tab-left"},
    {'j', "down"},           {'k', "up"},      {'l', "tab-right"}, {'m', "mode"},
    {'M', "mode"},           {'o', "open"},    {'O', "open"},      {'q', "quit"},
    {'Q', "quit"},           {'r', "refresh"}, {'R', "refresh"},   {'[', "window-left"},
    {']', "window-right"},
};

// The action of one byte; empty for none.
std::string_view byteAction(unsigned char b) {
  for (const auto& entry : kByteActions) {
    if (entry.byte == b) return entry.action;
  }
  return {};
}

}  // namespace

std::vector<KeyEvent> parseKeys(std::string_view bytes) {
  std::vector<KeyEvent> out;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    if (bytes[i] != kEsc) {
      if (auto action = byteAction(static_cast<unsigned char>(bytes[i])); !action.empty()) {
        out.push_back({std::string(action)});
      }
      ++i;
      continue;
    }
    // A lone ESC, or ESC before anything but "[", is the back key (Alt with a
    // letter thus gives "back" and the letter's own action).
    if (i + 2 >= n || bytes[i + 1] != '[') {
      out.push_back({"back"});
      ++i;
      continue;
    }
    const char final = bytes[i + 2];
    switch (final) {
      case 'A':
        out.push_back({"up"});
        i += 3;
        break;
      case 'B':
        out.push_back({"down"});
        i += 3;
        break;
      case 'C':
        out.push_back({"tab-right"});
        i += 3;
        break;
      case 'D':
        out.push_back({"tab-left"});
        i += 3;
        break;
      case '5':
      case '6':
        out.push_back({final == '5' ? "pageup" : "pagedown"});
        i += 3;
        if (i < n && bytes[i] == '~') ++i;
        break;
      default:
        // Some other sequence (Home, End, Delete, function keys): drop the
        // ESC only and decode the rest as ordinary bytes.
        ++i;
        break;
    }
  }
  return out;
}

void readKeys(std::shared_ptr<BoundedQueue<KeyEvent>> keyCh, std::shared_ptr<Console> console,
              base::Context ctx) {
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
    for (auto& ev : parseKeys(std::string_view(buffer.data(), got))) keyCh->tryPush(std::move(ev));
  }
}

void clampSelection(App& app) {
  const auto count = static_cast<int>(app.snapshot.Nodes.size());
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

bool hasNodes(const App& app) { return !app.snapshot.Nodes.empty(); }

// The UUID of the node at `selected`; empty when that is outside the list.
std::string selectedUUID(const App& app) {
  const auto& nodes = app.snapshot.Nodes;
  if (app.selected < 0 || app.selected >= static_cast<int>(nodes.size())) return {};
  return nodes[static_cast<std::size_t>(app.selected)].UUID;
}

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

void apply(App& app, const base::Context& ctx, std::string_view name, KeyEffects& effects) {
  const bool detail = app.detail;
  if (name == "up") return move(app, -1, -7);
  if (name == "down") return move(app, 1, 7);
  if (name == "pageup") return move(app, -10, -21);
  if (name == "pagedown") return move(app, 10, 21);
  if (name == "top") {
    if (detail)
      app.scroll = 0;
    else
      app.selected = 0;
    return;
  }
  if (name == "bottom") {
    if (detail) {
      app.scroll = 1 << 30;  // the detail layer clamps it to its last page
    } else {
      app.selected = static_cast<int>(app.snapshot.Nodes.size()) - 1;
    }
    return;
  }
  if (name == "open") return openDetail(app, ctx, effects, false);
  if (name == "detail-refresh") return openDetail(app, ctx, effects, true);
  if (name == "refresh") {
    effects.requestRefresh();
    if (detail && hasNodes(app)) effects.fetchDetail(ctx, selectedUUID(app), true);
    return;
  }
  if (name == "quit") {
    if (detail)
      closeDetail(app);
    else
      app.quit = true;
    return;
  }
  if (name == "force-quit") {
    app.quit = true;
    return;
  }
  if (name == "back") {
    if (detail) closeDetail(app);
    return;
  }
  if (name == "mode") {
    if (!detail) app.mode = app.mode == Mode::line ? Mode::sheet : Mode::line;
    return;
  }
  if (name == "ascii") {
    app.style.ASCII = !app.style.ASCII;
    return;
  }
  if (name == "suspend") {
    effects.suspend();
    return;
  }
  if (!detail) return;
  if (name.size() == 5 && name.starts_with("tab-") && name[4] >= '1' && name[4] <= '5') {
    app.tab = name[4] - '1';
  } else if (name == "tab-left") {
    app.tab = (app.tab + kTabs - 1) % kTabs;
  } else if (name == "tab-right") {
    app.tab = (app.tab + 1) % kTabs;
  } else if (name == "window-left") {
    app.window = (app.window + kWindows - 1) % kWindows;
  } else if (name == "window-right") {
    app.window = (app.window + 1) % kWindows;
  } else {
    return;
  }
  app.scroll = 0;
}

}  // namespace

void handleKey(App& app, const base::Context& ctx, std::string_view name, KeyEffects& effects) {
  const int selected = app.selected;
  const int tab = app.tab;
  const int window = app.window;
  apply(app, ctx, name, effects);
  clampSelection(app);
  if (app.scroll < 0) app.scroll = 0;
  if (!app.detail || !hasNodes(app)) return;
  if (app.selected == selected && app.tab == tab && app.window == window && !tabNeedsDetail(app)) {
    return;
  }
  effects.fetchDetail(ctx, selectedUUID(app), false);
}

}  // namespace tarn::tui
