#pragma once
// One complete screen: the header, the body of the list or detail layer and
// the footer, positioned row by row and written to the console in one piece.
// A frame is made in two steps: the layout pass, the one step that changes
// the App (the frame's clock and marquee, the selection and the scroll), and
// drawing, which only reads the App and the layout.

#include <string>
#include <variant>
#include <vector>

#include "tui/console/console.hpp"
#include "tui/detail/layer.hpp"
#include "tui/draw/text.hpp"
#include "tui/list/line_layout.hpp"
#include "tui/list/sheet_layout.hpp"
#include "tui/state/app.hpp"
#include "tui/state/hit_map.hpp"

namespace tarn::tui {

// The layout of one frame. `body` holds the layout of the body the App's
// layer shows; it is empty when the console is too small for a frame.
struct FrameLayout {
  int width = 0;    // console columns
  int height = 0;   // console rows
  int content = 0;  // columns written: all but the last one
  int bodyTop = 0;  // the first row of the body
  int bodyHeight = 0;
  std::variant<std::monostate, list::SheetLayout, list::LineLayout, detail::DetailLayout> body;
  bool tooSmall() const { return std::holds_alternative<std::monostate>(body); }
};

// The four lines shown instead of a frame on a console smaller than 30x8
// content cells.
inline const std::vector<std::string>& tooSmallNotice() {
  static const std::vector<std::string> lines{"tarn", "Window too small.",
                                              "Resize to at least 30x8.", "q quits."};
  return lines;
}

// The layout pass for a console `width` by `height` cells: sets
// app.frameTime to the current time and app.marquee to the marquee at
// app.marqueeFrame (on for content narrower than 100 columns), and lays out
// the body of the App's layer, which keeps the selection and the scroll in
// range.
FrameLayout layoutFrame(state::App& app, int width, int height);

// The lines of the frame: the notice on a console too small, otherwise the
// header, the body (with the key help card over it while shown) and the
// footer; and where the body's cards, rows and labels lie on the console.
state::Drawn drawFrame(const state::App& app, const FrameLayout& layout);

// The bytes of a whole frame for a console `width` by `height` cells: hide
// the cursor, then writeFrame of the lines layoutFrame and drawFrame give.
// Keeps where the frame put what in app.hits.
std::string composeFrame(state::App& app, int width, int height);

// Appends the clear-screen sequence and then, for each of `height` rows, the
// move to the row's first column, the row's line (or the empty text) fitted to
// the content width (following `marquee`), and erase-to-end-of-row. Appends
// nothing unless both sizes are positive. Lines past `height` are not written.
void writeFrame(std::string& buf, int width, int height, const std::vector<std::string>& lines,
                draw::Marquee marquee = {});

// Measures the console, composes the frame and writes it with one write.
void render(state::App& app, console::Console& console);

}  // namespace tarn::tui
