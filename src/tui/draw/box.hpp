#pragma once
// A rectangle of terminal cells, as drawing records where it put something.

namespace tarn::tui::draw {

// `width` columns from column `x` and `height` rows from row `y`, all
// counted from 0.
struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr bool empty() const { return width <= 0 || height <= 0; }
  // True when the cell at `column` and `row` lies inside.
  constexpr bool contains(int column, int row) const {
    return column >= x && column < x + width && row >= y && row < y + height;
  }
  // The box `columns` to the right and `rows` down.
  constexpr Box moved(int columns, int rows) const {
    return {x + columns, y + rows, width, height};
  }
  friend constexpr bool operator==(const Box&, const Box&) = default;
};

}  // namespace tarn::tui::draw
