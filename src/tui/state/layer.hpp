#pragma once
// The layers of the dashboard: the screens that each draw their own body
// under the header and read the keys in their own way.

#include <array>
#include <string_view>

namespace tarn::tui::state {

enum class Layer { list, detail };

struct LayerName {
  Layer layer;
  std::string_view title;  // as `tarn help keys` heads the layer's keys
};

// Every layer, in the order the key help lists them.
inline constexpr std::array<LayerName, 2> kLayers{{
    {Layer::list, "List layer"},
    {Layer::detail, "Detail layer"},
}};

// The tabs of the detail layer; the detail layer's tab table holds one row
// for each, and the digit keys 1 to this number pick them.
inline constexpr int kDetailTabCount = 5;

}  // namespace tarn::tui::state
