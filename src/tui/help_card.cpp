/*
 * Builds the boxed card of key bindings and lays it over the lines of a body. helpCard sizes the
 * card to its text within the given limits and returns an empty one when not even the borders fit;
 * overlayCard takes such a card as nothing to draw. Both work in display columns, not bytes,
 * because the lines can hold wide characters and colour sequences.
 */
#include "tui/help_card.hpp"

#include <algorithm>
#include <string_view>

#include "tui/draw/text.hpp"
#include "tui/state/key_bindings.hpp"

namespace tarn::tui {

using namespace tui::draw;

namespace {

constexpr std::string_view kTitle = " Keys ";

}  // namespace

Card helpCard(const Style& style, state::Layer layer, int width, int height) {
  const std::vector<std::string>& keys = state::keyHelpLines(layer);
  // Starting from the title keeps room for it even if the key lines were all shorter.
  int longest = displayWidth(kTitle);
  for (const std::string& line : keys) longest = std::max(longest, displayWidth(line));
  // Both sides and one blank column after the longest line.
  const int w = std::min(width, longest + 3);
  // Two columns and two lines are the least that hold the borders.
  if (w < 2 || height < 2) return {};
  const int inner = w - 2;

  Card card;
  card.width = w;
  std::vector<std::string>& out = card.lines;
  const std::string_view left = style.ASCII ? "+" : "\u250C";
  const std::string_view right = style.ASCII ? "+" : "\u2510";
  // Cut first, so that the rule after it fills exactly what is left: at 30 columns 28 lie inside,
  // the title takes 6 and the rule 22.
  const std::string title = cleanLine(kTitle, inner);
  out.push_back(style.cyan(std::string(left) + title +
                           style.separator(inner - displayWidth(title)) + std::string(right)));
  const auto rows = static_cast<std::size_t>(std::max(height - 2, 0));
  for (std::size_t i = 0; i < keys.size() && i < rows; ++i) {
    out.push_back(style.boxLine(cleanLine(keys[i], inner), w));
  }
  // Added even when key lines were left out, so a clipped card is still a closed box.
  out.push_back(style.cyan(style.boxBottom(w)));
  return card;
}

void overlayCard(std::vector<std::string>& body, const Card& card, int width) {
  if (card.lines.empty() || body.empty()) return;
  const auto count = static_cast<int>(card.lines.size());
  // A card taller than the body starts at row 0, and the loop below stops at the body's last row.
  const int top = std::max((static_cast<int>(body.size()) - count) / 2, 0);
  const int left = std::max((width - card.width) / 2, 0);
  const int right = std::min(left + card.width, width);
  // One blank column on either side, where there is room, sets the card off
  // from what the body shows beside it.
  const int clearFrom = std::max(left - 1, 0);
  const int clearTo = std::min(right + 1, width);
  for (std::size_t i = 0; i < card.lines.size(); ++i) {
    const auto row = static_cast<std::size_t>(top) + i;
    if (row >= body.size()) break;
    // Refers to the row itself, so the new line is built apart and replaces it only after both
    // sides have been cut from it.
    const std::string& under = body[row];
    std::string line = cutColumns(under, 0, clearFrom);
    line.append(static_cast<std::size_t>(left - clearFrom), ' ');
    appendFitLine(line, card.lines[i], right - left);
    line.append(static_cast<std::size_t>(clearTo - right), ' ');
    line += cutColumns(under, clearTo, width - clearTo);
    body[row] = std::move(line);
  }
}

}  // namespace tarn::tui
