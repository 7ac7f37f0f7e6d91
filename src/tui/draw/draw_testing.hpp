#pragma once
// Small fixtures the dashboard's test programs share: sizes, time zones set
// for a test and calendar times built in code.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "base/time.hpp"
#include "testing/test_support.hpp"

namespace tarn::tui::testing {

// Formats local time in a known zone and puts the previous zone back after.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      old_ = old;
      hadOld_ = true;
    }
    base::testing::setEnv("TZ", zone);
    tzset();
  }
  ~ZoneGuard() {
    if (hadOld_) {
      base::testing::setEnv("TZ", old_);
    } else {
      base::testing::unsetEnv("TZ");
    }
    tzset();
  }
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;

 private:
  std::string old_;
  bool hadOld_ = false;
};

inline constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

// Times in the tests are formatted in UTC, whatever the machine's zone.
inline void useUTC() {
  base::testing::setEnv("TZ", "UTC");
  ::tzset();
}

// The instant of the given UTC calendar second.
inline base::Time at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  using namespace std::chrono;
  const sys_seconds t = sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
  return base::Time::fromUnix(t.time_since_epoch().count());
}

}  // namespace tarn::tui::testing
