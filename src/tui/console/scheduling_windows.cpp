#include "tui/console/scheduling.hpp"

namespace tarn::tui::console {

// Windows has no such policy; its scheduler boosts woken threads instead.
void tuneScheduling() {}

}  // namespace tarn::tui::console
