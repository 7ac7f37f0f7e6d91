#pragma once
// The key help card the help key shows over the body.

#include <string>
#include <vector>

#include "tui/draw/style.hpp"
#include "tui/state/layer.hpp"

namespace tarn::tui {

struct Card {
  int width = 0;  // columns of every line
  std::vector<std::string> lines;
};

// The card of the keys of `layer` (its lines of the key help), boxed and
// titled " Keys ", at most `width` columns wide and `height` lines high:
// longer key lines are clipped, and lines that do not fit below are left out.
Card helpCard(const draw::Style& style, state::Layer layer, int width, int height);

// Puts `card` in the middle of `body` (lines `width` columns wide): in each
// row the card covers, the card's cells and one blank column on either side
// replace what was there; every other cell of the row stays as it was.
void overlayCard(std::vector<std::string>& body, const Card& card, int width);

}  // namespace tarn::tui
