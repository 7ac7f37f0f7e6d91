#pragma once
// The tabs of the detail layer, in the order of their digit keys: the name
// on the tab bar, the builder of the tab's sections, and whether the tab
// shows the data fetched for the open server (its history and ping
// records), which every key then keeps fresh. A new tab is one more row
// here (and one more tab action).

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "tui/detail/history.hpp"
#include "tui/detail/meta.hpp"
#include "tui/detail/node.hpp"
#include "tui/detail/overview.hpp"
#include "tui/detail/ping.hpp"
#include "tui/detail/section.hpp"
#include "tui/state/layer.hpp"

namespace tarn::tui::detail {

using SectionBuilder = std::vector<DetailSection> (*)(const DetailInput&);

struct DetailTab {
  std::string_view name;
  SectionBuilder build;
  bool needsDetail;
};

// clang-format off
inline constexpr std::array kDetailTabs{
    //        name        builder           needs detail
    DetailTab{"overview", overviewSections, false},
    DetailTab{"node",     nodeInfoSections, false},
    DetailTab{"history",  historySections,  true},
    DetailTab{"ping",     pingSections,     true},
    DetailTab{"meta",     metaSections,     false},
};
// clang-format on

static_assert(kDetailTabs.size() == state::kDetailTabCount,
              "kDetailTabCount counts the rows of kDetailTabs");

// The tab at `index`; the overview for an index outside the table, so that a
// stray value can never read past it.
constexpr const DetailTab& detailTabAt(int index) {
  if (index < 0 || index >= static_cast<int>(kDetailTabs.size())) return kDetailTabs[0];
  return kDetailTabs[static_cast<std::size_t>(index)];
}

}  // namespace tarn::tui::detail
