#pragma once
// Conversion of an instant to the machine's local time; the only part of the
// value formatters that differs between platforms.

#include <ctime>

#include "base/time.hpp"

namespace tarn::tui::console {

// Broken-down local time of `t`, rounded down to whole seconds. An instant the
// platform cannot convert gives 1900-01-01 00:00:00.
std::tm localTime(base::SysTime t);

}  // namespace tarn::tui::console
