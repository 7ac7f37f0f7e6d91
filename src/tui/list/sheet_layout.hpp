#pragma once
// The server list as a grid of boxed cards; reads and moves app.scroll (rows of cards).

#include <string>
#include <string_view>
#include <vector>

#include "komari/records.hpp"
#include "tui/state/app.hpp"

namespace tarn::tui::list {

// Exactly `height` lines, each fitted to `width`.
std::vector<std::string> renderSheetBody(state::App& app, int width, int height);

// The position among the shown servers of the card at `column` of body row
// `bodyRow` as the last frame of a `width`-column body drew it; -1 for none.
int sheetNodeAt(const state::App& app, int width, int bodyRow, int column);

// How many cards share a row of a `width`-column body, and how wide each is.
struct SheetGrid {
  int columns = 1;
  int cardWidth = 0;
};
// The grid for a body `width` columns wide: as many 40-column cards (plus
// 2-column gaps) as fit, at least one.
SheetGrid sheetGrid(int width);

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
