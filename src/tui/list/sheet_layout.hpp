#pragma once
// The server list as a grid of boxed cards: a layout pass that keeps the
// selection on screen (app.scroll counts rows of cards), then drawing.

#include <string>
#include <string_view>
#include <vector>

#include "komari/records.hpp"
#include "tui/state/app.hpp"
#include "tui/state/hit_map.hpp"

namespace tarn::tui::list {

// How many cards share a row of a `width`-column body, and how wide each is.
struct SheetGrid {
  int columns = 1;
  int cardWidth = 0;
};
// The grid for a body `width` columns wide: as many 40-column cards (plus
// 2-column gaps) as fit, at least one.
SheetGrid sheetGrid(int width);

// What the layout pass decided for a `width` by `height` body.
struct SheetLayout {
  int width = 0;
  int height = 0;
  SheetGrid grid;
  int firstRow = 0;  // the first row of cards shown (app.scroll)
  int lastRow = 0;   // one past the last row of cards shown
};

// Keeps app.selected among the shown servers and moves app.scroll so that
// its row of cards is on screen, without scrolling past the last full page.
SheetLayout layoutSheet(state::App& app, int width, int height);

// Exactly `height` lines, each fitted to `width`: the rows of cards the
// layout shows, or the notice that stands in for servers; and where each
// card lies.
state::Drawn drawSheet(const state::App& app, const SheetLayout& layout);

// The boxed card of the node at `index`: max(height, 5) lines of `width`
// columns, highlighted when it is the selected node.
std::vector<std::string> nodeCard(const state::App& app, int index, int width, int height,
                                  const komari::Node& node);
// At most `count` content lines of a card `width` columns wide inside its box.
std::vector<std::string> overviewCard(const state::App& app, int index, int width, int count,
                                      const komari::Node& node, const komari::Status& status);
// One usage line of a card: label, percentage, coloured bar and `text`.
std::string metricLine(const state::App& app, std::string_view label, std::string_view text,
                       int width, double percent);

}  // namespace tarn::tui::list
