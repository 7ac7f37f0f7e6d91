#pragma once
// The servers the list shows, after the filter and the sort, by position.

#include <string>
#include <string_view>

#include "komari/records.hpp"
#include "tui/state/app.hpp"

namespace tarn::tui::state {

// Recomputes app.shown from the snapshot, the filter and the sort. While a
// filter or sort is in use the selection goes to the server `keepUUID` when
// it is shown, else to the first one shown; otherwise it keeps its place.
// Call it whenever one of the three changes.
void updateView(App& app, const std::string& keepUUID);
// updateView keeping the server selected now.
void updateView(App& app);

// With no server shown puts selected and scroll to 0; otherwise moves
// selected onto one of the servers shown.
void clampSelection(App& app);

// The UUID of the selected server; empty when none is shown.
std::string selectedUUID(const App& app);

// The number of servers shown.
int shownCount(const App& app);
// The server shown at `position`; nullptr outside 0 .. shownCount - 1.
const komari::Node* shownNode(const App& app, int position);

// What a body says instead of servers when none is shown: "Loading
// nodes..." or "No nodes returned by Komari." without any, "No servers
// match the filter." when the filter lets none through; empty otherwise.
std::string_view emptyBodyText(const App& app);

// True while a filter is set (the list may then show fewer servers).
inline bool filtering(const App& app) { return !app.filter.empty(); }

}  // namespace tarn::tui::state
