#pragma once
// One server's detail screen: chrome lines and the scrolling section grid; clamps app.selected and app.scroll.

#include <string>
#include <vector>

#include "tui/state/app.hpp"

namespace tarn::tui::detail {

// Exactly `height` lines, each fitted to `width`.
std::vector<std::string> renderDetailBody(state::App& app, int width, int height);

}  // namespace tarn::tui::detail
