#pragma once
// Conversion of an instant to the machine's local time; the only part of the
// value formatters that differs between platforms.

#include <ctime>

#include "base/time.hpp"

namespace tarn::tui::console {

// Broken-down local time of `t`, rounded down to whole seconds, for every
// instant from year 0001 to 9999. An instant the platform cannot convert
// gives 1900-01-01 00:00:00.
std::tm localTime(base::Time t);

}  // namespace tarn::tui::console
