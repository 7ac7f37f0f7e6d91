#pragma once
// The 400-year cycle of the Gregorian calendar: 146,097 days, a whole number
// of weeks, so that a date and its weekday repeat exactly 400 years later. A
// local-time conversion that takes only some years handles every other year
// by moving the instant into them by whole cycles and back.

#include <cstdint>

namespace tarn::tui::console {

inline constexpr std::int64_t kSecondsPer400Years = 146'097LL * 86'400;

// The number of whole cycles that moves `unixSeconds` into
// [`first`, `first` + 400 years); negative when it must move back.
std::int64_t cyclesInto(std::int64_t unixSeconds, std::int64_t first);

}  // namespace tarn::tui::console
