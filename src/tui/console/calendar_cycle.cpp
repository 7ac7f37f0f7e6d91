#include "tui/console/calendar_cycle.hpp"

namespace tarn::tui::console {

std::int64_t cyclesInto(std::int64_t unixSeconds, std::int64_t first) {
  // Rounded down, also for instants before `first`.
  const std::int64_t offset = unixSeconds - first;
  std::int64_t cycles = offset / kSecondsPer400Years;
  if (offset % kSecondsPer400Years < 0) --cycles;
  return -cycles;
}

}  // namespace tarn::tui::console
