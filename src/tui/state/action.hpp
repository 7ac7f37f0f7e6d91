#pragma once
// The key actions of the dashboard and their names. The names are those the
// tests speak of; the table below is their only spelling. Which key does
// which action in which layer is declared in key_bindings.hpp.

#include <array>
#include <string_view>

#include "tui/state/layer.hpp"

namespace tarn::tui::state {

enum class Action {
  none,
  up,
  down,
  pageUp,
  pageDown,
  top,
  bottom,
  open,
  back,
  quit,
  forceQuit,
  mode,
  ascii,
  refresh,
  detailRefresh,
  tabLeft,
  tabRight,
  tab1,  // the tabs in the order of the detail layer's tab table
  tab2,
  tab3,
  tab4,
  tab5,
  windowLeft,
  windowRight,
  suspend,
  filter,
  sortNext,
  sortReverse,
  help,
};

struct ActionName {
  Action action;
  std::string_view name;
};

inline constexpr std::array<ActionName, 29> kActionNames{{
    {Action::none, "none"},
    {Action::up, "up"},
    {Action::down, "down"},
    {Action::pageUp, "pageup"},
    {Action::pageDown, "pagedown"},
    {Action::top, "top"},
    {Action::bottom, "bottom"},
    {Action::open, "open"},
    {Action::back, "back"},
    {Action::quit, "quit"},
    {Action::forceQuit, "force-quit"},
    {Action::mode, "mode"},
    {Action::ascii, "ascii"},
    {Action::refresh, "refresh"},
    {Action::detailRefresh, "detail-refresh"},
    {Action::tabLeft, "tab-left"},
    {Action::tabRight, "tab-right"},
    {Action::tab1, "tab-1"},
    {Action::tab2, "tab-2"},
    {Action::tab3, "tab-3"},
    {Action::tab4, "tab-4"},
    {Action::tab5, "tab-5"},
    {Action::windowLeft, "window-left"},
    {Action::windowRight, "window-right"},
    {Action::suspend, "suspend"},
    {Action::filter, "filter"},
    {Action::sortNext, "sort"},
    {Action::sortReverse, "sort-reverse"},
    {Action::help, "help"},
}};

static_assert(static_cast<int>(Action::tab5) - static_cast<int>(Action::tab1) + 1 ==
                  kDetailTabCount,
              "one tab action for each detail tab");

// The action that picks detail tab `tab` (0 for the first).
constexpr Action tabAction(int tab) {
  return static_cast<Action>(static_cast<int>(Action::tab1) + tab);
}

// The detail tab `action` picks; -1 for an action that picks none.
constexpr int actionTab(Action action) {
  const int tab = static_cast<int>(action) - static_cast<int>(Action::tab1);
  return tab >= 0 && tab < kDetailTabCount ? tab : -1;
}

// The name of an action.
constexpr std::string_view actionName(Action a) {
  for (const auto& entry : kActionNames) {
    if (entry.action == a) return entry.name;
  }
  return "none";
}

// The action of a name; Action::none for a name that is none of them.
constexpr Action actionNamed(std::string_view name) {
  for (const auto& entry : kActionNames) {
    if (entry.name == name) return entry.action;
  }
  return Action::none;
}

}  // namespace tarn::tui::state
