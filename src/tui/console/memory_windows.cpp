#include "tui/console/memory.hpp"

namespace tarn::tui::console {

// The Windows heap returns freed blocks to the system on its own.
void tuneAllocator() {}

void releaseFreeMemory() {}

}  // namespace tarn::tui::console
