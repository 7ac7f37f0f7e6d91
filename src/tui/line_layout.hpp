#pragma once
// The server list as a table, one row per server; clamps app.selected and moves app.scroll (rows).

#include <string>
#include <vector>

#include "tui/app.hpp"

namespace tarn::tui {

// Exactly `height` lines, each fitted to `width`.
std::vector<std::string> renderLineBody(App& app, int width, int height);

}  // namespace tarn::tui
