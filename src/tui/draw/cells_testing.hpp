#pragma once
// A small reader of SGR sequences for the dashboard's tests: it paints one
// line into cells the way a terminal does and tells the attributes in force
// at each cell, so that a test can check what is seen rather than bytes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::testing {

// One cell as a line leaves it: the glyph drawn there ("" in the second cell
// of a two-column glyph) and the attributes in force when it was drawn.
struct Cell {
  std::string glyph;
  bool bold = false;
  bool dim = false;
  bool inverse = false;
  int fg = 39;  // SGR foreground, 30..37, or 39 for the terminal's own
};

namespace detail {

inline void applySGR(Cell& pen, std::string_view params) {
  // "ESC[m" is "ESC[0m"; each parameter acts in order.
  std::size_t i = 0;
  do {
    std::size_t end = params.find(';', i);
    if (end == std::string_view::npos) end = params.size();
    const std::string_view p = params.substr(i, end - i);
    const int n = p.empty() ? 0 : std::stoi(std::string(p));
    if (n == 0) {
      pen = Cell{};
    } else if (n == 1) {
      pen.bold = true;
    } else if (n == 2) {
      pen.dim = true;
    } else if (n == 7) {
      pen.inverse = true;
    } else if (n == 22) {
      pen.bold = pen.dim = false;
    } else if (n == 27) {
      pen.inverse = false;
    } else if ((n >= 30 && n <= 37) || n == 39) {
      pen.fg = n;
    } else {
      ADD_FAILURE() << "SGR parameter " << n << " is not read by this test";
    }
    i = end + 1;
  } while (i <= params.size());
}

}  // namespace detail

// The cells `line` paints from the first column on.
inline std::vector<Cell> paintLine(std::string_view line) {
  std::vector<Cell> cells;
  Cell pen;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b') {
      const std::size_t len = draw::ansiSequenceLength(line, i);
      if (len == 0 || line[i + len - 1] != 'm') {
        ADD_FAILURE() << "not an SGR sequence at byte " << i << " of: " << line;
        return cells;
      }
      detail::applySGR(pen, line.substr(i + 2, len - 3));
      i += len;
      continue;
    }
    const base::DecodedRune d = base::decodeRune(line.substr(i));
    Cell cell = pen;
    cell.glyph = std::string(line.substr(i, d.size));
    const int columns = draw::runeWidth(d.rune);
    if (columns > 0) cells.push_back(cell);
    if (columns > 1) {
      cell.glyph.clear();
      cells.push_back(cell);
    }
    i += d.size;
  }
  return cells;
}

// One character per cell: `yes` where `attribute` is set, '.' elsewhere.
inline std::string attributeMask(const std::vector<Cell>& cells, bool Cell::*attribute,
                                 char yes = 'x') {
  std::string out;
  for (const Cell& c : cells) out += c.*attribute ? yes : '.';
  return out;
}

// One character per cell naming its foreground: r, g, y, c for red, green,
// yellow and cyan, '.' for the terminal's own, '?' for any other.
inline std::string colourMask(const std::vector<Cell>& cells) {
  std::string out;
  constexpr std::string_view kLetters = "?rgy??c?";  // SGR 30 to 37
  for (const Cell& c : cells) {
    out += c.fg == 39 ? '.' : kLetters[static_cast<std::size_t>(c.fg - 30)];
  }
  return out;
}

// The glyphs of the cells, put together again.
inline std::string cellText(const std::vector<Cell>& cells) {
  std::string out;
  for (const Cell& c : cells) out += c.glyph;
  return out;
}

}  // namespace tarn::tui::testing
