#pragma once
// The four header lines and the footer line of every frame.

#include <string>
#include <string_view>
#include <vector>

#include "komari/records.hpp"
#include "tui/draw/text.hpp"
#include "tui/state/app.hpp"

namespace tarn::tui::list {

// The lines of the header above every body.
inline constexpr int kHeaderLines = 4;

// The kHeaderLines header lines, each fitted to `width`.
std::vector<std::string> headerLines(const state::App& app, int width);
// The key-hint footer, fitted to `width`.
std::string footerLine(const state::App& app, int width);
// The label a node is shown by: its name, or a fallback when the name is blank.
std::string nodeLabel(const state::App& app, const komari::Node& node);

// One header chip: the label in upper case (dim unless NoColor), a blank and
// the value, or "-" when the value is blank.
std::string headerChip(const state::App& app, std::string_view label, std::string_view value);
// `left` at the left edge and `right` at the right edge of a `width`-column
// line; when they do not fit side by side, both joined by one blank and fitted
// following `marquee`.
std::string headerAlign(std::string_view left, std::string_view right, int width,
                        draw::Marquee marquee = {});
// `s` with every blank removed ("1.50 KiB" becomes "1.50KiB").
std::string headerCompactUnit(std::string_view s);

// The latest status of `node` in the App's snapshot, or an all-zero (offline)
// status when the snapshot has none for it. The reference stays valid until
// the snapshot changes.
const komari::Status& nodeStatus(const state::App& app, const komari::Node& node);

// fillBody for lines that are already fitLine'd to `width`: the same result
// (fitting such a line again changes nothing) without measuring them again.
// Returns exactly `height` lines, blank ones after `lines`.
std::vector<std::string> fittedBody(std::vector<std::string> lines, int width, int height);

}  // namespace tarn::tui::list
