#pragma once
// Small fixtures every dashboard test program shares: sizes, a fixed time
// zone and calendar times built in code.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "base/time.hpp"

namespace tarn::tui::testing {

inline constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

// Times in the tests are formatted in UTC, whatever the machine's zone.
inline void useUTC() {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

// The instant of the given UTC calendar second.
inline base::SysTime at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  using namespace std::chrono;
  const sys_days date = year{y} / month{mo} / day{d};
  return time_point_cast<base::Nanos>(date + hours{h} + minutes{mi} + seconds{s});
}

}  // namespace tarn::tui::testing
