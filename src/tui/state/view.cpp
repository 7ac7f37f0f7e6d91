/*
 * Turns positions in the list into nodes of the snapshot. While app.viewActive is set, app.shown
 * holds indices into snapshot.Nodes and lookups go through it; otherwise a position is the index
 * itself. updateView rebuilds that state, and the other functions read it through shownCount and
 * shownNode.
 */
#include "tui/state/view.hpp"

namespace tarn::tui::state {

std::string_view emptyBodyText(const App& app) {
  if (app.snapshot.Nodes.empty()) {
    return app.loading ? "Loading nodes..." : "No nodes returned by Komari.";
  }
  if (shownCount(app) == 0) return "No servers match the filter.";
  return {};
}

int shownCount(const App& app) {
  return static_cast<int>(app.viewActive ? app.shown.size() : app.snapshot.Nodes.size());
}

const komari::Node* shownNode(const App& app, int position) {
  if (position < 0 || position >= shownCount(app)) return nullptr;
  const auto at = static_cast<std::size_t>(position);
  const std::size_t index = app.viewActive ? app.shown[at] : at;
  if (index >= app.snapshot.Nodes.size()) return nullptr;
  return &app.snapshot.Nodes[index];
}

void clampSelection(App& app) {
  const int count = shownCount(app);
  // Handled apart because count - 1 would put selected at -1.
  if (count == 0) {
    app.selected = 0;
    app.scroll = 0;
    return;
  }
  if (app.selected < 0) app.selected = 0;
  if (app.selected >= count) app.selected = count - 1;
}

std::string selectedUUID(const App& app) {
  const komari::Node* node = shownNode(app, app.selected);
  return node != nullptr ? node->UUID : std::string();
}

// The selection is a position in the old view, so its UUID is read before app.shown is rebuilt.
void updateView(App& app) { updateView(app, selectedUUID(app)); }

void updateView(App& app, const std::string& uuid) {
  komari::ViewOptions options;
  options.filter = komari::NodeFilter(app.filter);
  options.sort = app.sort;
  options.reverse = app.sortReverse;
  // Clearing the filter moves positions too: a server at 0 in the filtered list may be at 7 in the
  // snapshot, so it must be searched for again.
  const bool wasActive = app.viewActive;
  app.viewActive = !options.identity();
  if (app.viewActive) {
    app.shown = komari::shownNodes(app.snapshot, options);
  } else {
    app.shown.clear();
  }
  // Without a filter or sort, before and after, the selection keeps its
  // place as it always has.
  if (!wasActive && !app.viewActive) return;
  app.selected = 0;
  for (int i = 0; i < shownCount(app); ++i) {
    if (shownNode(app, i)->UUID == uuid) {
      app.selected = i;
      break;
    }
  }
}

}  // namespace tarn::tui::state
