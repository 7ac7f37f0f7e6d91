/*
 * Converts an instant with localtime_r, giving a fixed date when that fails.
 */
#include "tui/console/local_time.hpp"

namespace tarn::tui::console {

std::tm localTime(base::Time t) {
  const auto tt = static_cast<std::time_t>(t.unixSeconds());
  std::tm parts{};
  if (localtime_r(&tt, &parts) == nullptr) {
    parts = std::tm{};
    // Days count from 1, so an all-zero tm names no date.
    parts.tm_mday = 1;
  }
  return parts;
}

}  // namespace tarn::tui::console
