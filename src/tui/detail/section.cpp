// Section cards and the grid of the detail layer.

#include "tui/detail/section.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tui/draw/text.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;

const DetailWindow& detailWindowAt(int index) {
  // The range is checked on the signed value, before the cast: a negative index would turn into a
  // huge unsigned one.
  if (index < 0 || index >= static_cast<int>(detailWindows.size())) return detailWindows[0];
  return detailWindows[static_cast<std::size_t>(index)];
}

std::vector<std::string> detailSectionCard(const Style& style, std::string_view title,
                                           const std::vector<std::string>& lines,
                                           const AxisChart* chart, int width, int height,
                                           Marquee marquee) {
  // Three lines go to the top border, the title and the bottom border. The minimum of four leaves
  // at least one body row; the usual height of 7 leaves four.
  const int h = std::max(height, 4);
  const int bodyRows = h - 3;
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(h));
  out.push_back(style.cardTop(width, false));
  out.push_back(style.boxLine(" " + style.bold(title), width, marquee));

  // This stands outside the if because source may point to it and is read in the loop below.
  std::vector<std::string> chartLines;
  const std::vector<std::string>* source = &lines;
  if (chart != nullptr) {
    // The two side borders take two columns, so the chart gets width - 2.
    chartLines = axisChartLines(style, chart->Values, chart->From, chart->To, chart->Unit,
                                width - 2, bodyRows);
    source = &chartLines;
  }
  for (int i = 0; i < bodyRows; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Missing lines become blank box lines and surplus ones are dropped, so the card has h lines
    // whatever its content.
    out.push_back(
        style.boxLine(k < source->size() ? std::string_view((*source)[k]) : "", width, marquee));
  }
  out.push_back(style.cardBottom(width, false));
  return out;
}

// Starts from the wanted number of columns and drops one until the cards are wide enough. Width 86
// with two columns gives (86 - 2) / 2 = 42, which is just enough; width 85 gives 41 and falls back
// to one.
GridShape detailGridShape(int width, int wanted) {
  int c = std::max(wanted, 1);
  while (c > 1) {
    const int w = (width - kDetailCardGap * (c - 1)) / c;
    if (w >= kDetailMinCardWidth) return {c, w};
    --c;
  }
  // A single column takes the full width, however narrow, with no minimum.
  return {1, width};
}

int detailGridRows(std::size_t sections, int width, int wanted) {
  const auto cols = static_cast<std::size_t>(detailGridShape(width, wanted).columns);
  // Rounds up: five sections in two columns need (5 + 1) / 2 = 3 rows. The shape has at least one
  // column, so the divisor is not zero.
  return static_cast<int>((sections + cols - 1) / cols);
}

std::vector<std::string> detailSectionGrid(const Style& style,
                                           const std::vector<DetailSection>& sections,
                                           int width, int wanted, Marquee marquee) {
  // The whole grid is the slice that covers each row, so both functions share one way of drawing.
  return detailSectionGridRows(style, sections, width, wanted, 0,
                               detailGridRows(sections.size(), width, wanted), marquee);
}

std::vector<std::string> detailSectionGridRows(const Style& style,
                                               const std::vector<DetailSection>& sections,
                                               int width, int wanted, int firstRow,
                                               int rowCount, Marquee marquee) {
  const GridShape shape = detailGridShape(width, wanted);
  const auto cols = static_cast<std::size_t>(shape.columns);
  const std::string gap(static_cast<std::size_t>(kDetailCardGap), ' ');
  std::vector<std::string> out;
  const int rows = detailGridRows(sections.size(), width, wanted);
  // A negative first row becomes 0 before the count is added, so -1 with two rows gives rows 0 and
  // 1. A count past the end stops at the last row; of three rows, 1 with a count of 5 gives rows 1
  // and 2.
  const int begin = std::clamp(firstRow, 0, rows);
  const int end = std::clamp(begin + std::max(rowCount, 0), begin, rows);
  out.reserve(static_cast<std::size_t>(end - begin) * kDetailCardHeight);

  // Cards of four or more columns are exactly as wide as asked (borders,
  // box lines and blank cards alike), so a joined row is one known width and
  // only needs the blanks of the remainder: the same line fitLine would give,
  // without measuring it again.
  const bool exact = shape.cardWidth >= 4;
  const int used = shape.columns * shape.cardWidth + kDetailCardGap * (shape.columns - 1);
  // The remainder of the division in detailGridShape: at width 97 two cards of 47 and the gap use
  // 96 columns, leaving one blank.
  const std::string pad(static_cast<std::size_t>(std::max(width - used, 0)), ' ');
  // The slots are reused from row to row, so each one must be refilled, with a blank card where
  // the sections run out.
  std::vector<std::vector<std::string>> cards(cols);
  for (std::size_t first = static_cast<std::size_t>(begin) * cols;
       first < static_cast<std::size_t>(end) * cols; first += cols) {
    for (std::size_t c = 0; c < cols; ++c) {
      const std::size_t i = first + c;
      if (i < sections.size()) {
        const DetailSection& s = sections[i];
        cards[c] = detailSectionCard(style, s.Title, s.Lines, s.Chart ? &*s.Chart : nullptr,
                                     shape.cardWidth, kDetailCardHeight, marquee);
      } else {
        // The blank card has the height and width of a real one, which the line-by-line join below
        // relies on.
        cards[c] = emptyCard(shape.cardWidth, kDetailCardHeight);
      }
    }
    for (std::size_t k = 0; k < kDetailCardHeight; ++k) {
      std::string line;
      // Only an estimate in bytes, since box characters and escape codes make lines of equal width
      // differ in size.
      line.reserve(cards[0][k].size() * cols + pad.size() + gap.size());
      line += cards[0][k];
      for (std::size_t c = 1; c < cols; ++c) {
        line += gap;
        line += cards[c][k];
      }
      if (exact) {
        line += pad;
        out.push_back(std::move(line));
      } else {
        // Below four columns a card's width is not guaranteed, so the joined line is measured and
        // fitted.
        out.push_back(fitLine(line, width, marquee));
      }
    }
  }
  return out;
}

}  // namespace tarn::tui::detail
