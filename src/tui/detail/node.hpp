#pragma once
// The Node tab: system, hardware, live load and billing of one node. The
// builder is a pure function of its DetailInput.

#include <vector>

#include "tui/detail/section.hpp"

namespace tarn::tui::detail {

// Node tab: System, Hardware, Live Load, and Billing when the node has billing data.
std::vector<DetailSection> nodeInfoSections(const DetailInput& in);

}  // namespace tarn::tui::detail
