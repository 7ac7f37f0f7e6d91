#pragma once
// The server list as a table, one row per server: a layout pass that keeps
// the selection on screen (app.scroll counts rows), then drawing.

#include <string>
#include <vector>

#include "komari/records.hpp"
#include "tui/state/app.hpp"
#include "tui/state/hit_map.hpp"

namespace tarn::tui::list {

// What the layout pass decided for a `width` by `height` body.
struct LineLayout {
  int width = 0;
  int height = 0;
  int first = 0;  // the first server shown (app.scroll)
  int last = 0;   // one past the last server shown
};

// Keeps app.selected among the shown servers and moves app.scroll so that
// its row is on screen (adjustScroll).
LineLayout layoutLine(state::App& app, int width, int height);

// Exactly `height` lines, each fitted to `width`: the three heading lines
// and the rows the layout shows, or the notice that stands in for servers;
// and where each row lies.
state::Drawn drawLine(const state::App& app, const LineLayout& layout);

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

}  // namespace tarn::tui::list
