#include "tui/console/local_time.hpp"

namespace tarn::tui::console {

std::tm localTime(base::Time t) {
  const auto tt = static_cast<std::time_t>(t.unixSeconds());
  std::tm parts{};
  // The C runtime's localtime_s refuses instants before 1970.
  if (localtime_s(&parts, &tt) != 0) {
    parts = std::tm{};
    parts.tm_mday = 1;
  }
  return parts;
}

}  // namespace tarn::tui::console
