#pragma once
// One server's detail screen, chrome lines over the scrolling section grid:
// a layout pass that builds the current tab's sections and keeps the
// selection and the scroll in range (app.scroll counts lines), then drawing.

#include <string>
#include <vector>

#include "tui/detail/section.hpp"
#include "tui/state/app.hpp"
#include "tui/state/hit_map.hpp"

namespace tarn::tui::detail {

// What the layout pass decided for a `width` by `height` body.
struct DetailLayout {
  int width = 0;
  int height = 0;
  int chromeLines = 0;  // the chrome lines shown: all four, or fewer above a short body
  std::vector<DetailSection> sections;  // of the current tab
  int columns = 1;                      // asked of the section grid
  int first = 0;                        // the first content line shown (app.scroll)
  int end = 0;                          // one past the last content line shown
};

// Keeps app.selected among the shown servers, builds the sections of the
// current tab for it, and moves app.scroll into the content: to whole rows
// of cards where the body holds at least one, never past the last page.
DetailLayout layoutDetail(state::App& app, int width, int height);

// Exactly `height` lines, each fitted to `width`: the chrome and the part of
// the grid the layout shows, or the notice that stands in for servers; and
// where the tab and window labels lie on them.
state::Drawn drawDetail(const state::App& app, const DetailLayout& layout);

}  // namespace tarn::tui::detail
