#pragma once
// One complete screen: the header, the body of the list or detail layer and
// the footer, positioned row by row and written to the console in one piece.

#include <string>
#include <vector>

#include "tui/console/console.hpp"
#include "tui/draw/text.hpp"
#include "tui/state/app.hpp"

namespace tarn::tui {

// The four lines shown instead of a frame on a console smaller than 30x8
// content cells.
inline const std::vector<std::string>& tooSmallNotice() {
  static const std::vector<std::string> lines{"tarn", "Window too small.",
                                              "Resize to at least 30x8.", "q quits."};
  return lines;
}

// The bytes of a whole frame for a console `width` by `height` cells: hide
// the cursor, then writeFrame of the notice or of header, body and footer.
// Sets app.frameTime to the current time and app.marquee to the marquee at
// app.marqueeFrame, on for content narrower than 100 columns, first.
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
