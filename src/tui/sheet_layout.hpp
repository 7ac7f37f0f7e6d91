#pragma once
// The server list as a grid of boxed cards; reads and moves app.scroll (rows of cards).

#include <string>
#include <vector>

#include "tui/app.hpp"

namespace tarn::tui {

// Exactly `height` lines, each fitted to `width`.
std::vector<std::string> renderSheetBody(App& app, int width, int height);

}  // namespace tarn::tui
