#pragma once
// The server list as a table, one row per server; clamps app.selected and moves app.scroll (rows).

#include <string>
#include <vector>

#include "komari/records.hpp"
#include "tui/state/app.hpp"

namespace tarn::tui::list {

// Exactly `height` lines, each fitted to `width`.
std::vector<std::string> renderLineBody(state::App& app, int width, int height);

// Width of the NODE column of a table `width` columns wide.
int lineNameWidth(int width);
// The three lines above the rows: title with the node count, column header, rule.
std::vector<std::string> lineTableHeader(const state::App& app, int width);
// The row of the node at `index`, fitted to `width` and marked when selected.
std::string lineTableRow(const state::App& app, int index, int width, const komari::Node& node);
// The cells of the column header (`row` false) or of one node's row for the
// columns that a `width`-column table shows; only the state dot is coloured.
std::string lineTableColumns(const state::App& app, int width, bool row, bool selected,
                             const komari::Node& node, const komari::Status& status);
// Moves app.scroll so that app.selected lies within `visible` rows from it,
// without scrolling past the last full page.
void adjustScroll(state::App& app, int visible);

// The position among the shown servers of the table row at body row
// `bodyRow` as the last frame drew it; -1 for none.
int lineNodeAt(const state::App& app, int bodyRow);

}  // namespace tarn::tui::list
