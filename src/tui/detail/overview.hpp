#pragma once
// The Overview tab: health, resources, network and placement of one node.
// Every builder is a pure function of its DetailInput.

#include <string>
#include <string_view>
#include <vector>

#include "tui/detail/section.hpp"
#include "tui/draw/style.hpp"

namespace tarn::tui::detail {

// Overview tab: Health, Resources, Network, Placement, and Traffic Limit when
// the node has one.
std::vector<DetailSection> overviewSections(const DetailInput& in);

// " CPU   12.5% ●●·········  12.5%": label trimmed into five columns, the
// percentage, a ten-cell usage bar and the value text.
std::string detailUsageLine(const draw::Style& style, std::string_view label,
                            std::string_view value, double percent);

}  // namespace tarn::tui::detail
