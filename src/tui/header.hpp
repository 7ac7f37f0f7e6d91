#pragma once
// The four header lines and the footer line of every frame.

#include <string>
#include <vector>

#include "komari/records.hpp"
#include "tui/app.hpp"

namespace tarn::tui {

// The four header lines, each fitted to `width`.
std::vector<std::string> headerLines(const App& app, int width);
// The key-hint footer, fitted to `width`.
std::string footerLine(const App& app, int width);
// The label a node is shown by: its name, or a fallback when the name is blank.
std::string nodeLabel(const App& app, const komari::Node& node);

}  // namespace tarn::tui
