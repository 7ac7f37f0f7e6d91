#pragma once
// The Meta tab: identity, Komari, site, detail cache and RPC methods. The
// builder is a pure function of its DetailInput.

#include <string>
#include <string_view>
#include <vector>

#include "tui/detail/section.hpp"

namespace tarn::tui::detail {

// Meta tab: Identity, Komari, Site, Detail Cache, and RPC Methods when the
// server listed any.
std::vector<DetailSection> metaSections(const DetailInput& in);

// What to show for a node text field that only an API key reveals: the text,
// or why it is missing.
std::string nodeMetaValue(const DetailInput& in, std::string_view field);

}  // namespace tarn::tui::detail
