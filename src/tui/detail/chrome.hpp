#pragma once
// The pieces of the detail screen above and inside its grid, for the body
// renderer and for tests.

#include <string>
#include <vector>

#include "komari/records.hpp"
#include "tui/detail/section.hpp"
#include "tui/draw/style.hpp"
#include "tui/state/app.hpp"
#include "tui/state/hit_map.hpp"

namespace tarn::tui::detail {

// The chrome lines are fitted to `width` following `marquee`.
// " name  ● online  3d 4h  region -  seen 12:00:00", in bold.
std::string detailIdentityLine(const draw::Style& style, int width, const komari::Node& node,
                               const komari::Status& status, draw::Marquee marquee = {});
// CPU, RAM and disk usage with bars; the network rates too from 104 columns on.
std::string detailMetricStrip(const draw::Style& style, int width, const komari::Node& node,
                              const komari::Status& status, draw::Marquee marquee = {});
// The five tab labels with `tab` marked.
std::string detailTabLine(const draw::Style& style, int width, int tab,
                          draw::Marquee marquee = {});
// The five window names with `window` marked.
std::string detailWindowLine(const draw::Style& style, int width, int window,
                             draw::Marquee marquee = {});
// Identity line, metric strip, tab bar and window bar, in that order, and
// where the tab and window labels show on them.
state::Drawn detailChrome(const state::App& app, int width, const komari::Node& node,
                          const komari::Status& status);
// The lines of detailChrome.
std::vector<std::string> detailChromeLines(const state::App& app, int width,
                                           const komari::Node& node, const komari::Status& status);

// The cache entry of (uuid, app.window), or a zero entry when there is none.
const state::NodeDetail& currentDetail(const state::App& app, const std::string& uuid);
// The sections of the current tab; an unknown tab shows the overview.
std::vector<DetailSection> detailSections(const state::App& app, const komari::Node& node,
                                          const komari::Status& status);
// All grid lines of the current tab (a multiple of seven), or one blank line
// when the tab has no sections.
std::vector<std::string> detailContentLines(const state::App& app, int width,
                                            const komari::Node& node, const komari::Status& status);

// The row of the tab bar among the chrome lines; the window bar follows it.
inline constexpr int kTabBarRow = 2;

}  // namespace tarn::tui::detail
