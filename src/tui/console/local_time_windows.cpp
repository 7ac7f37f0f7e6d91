#include "tui/console/calendar_cycle.hpp"
#include "tui/console/local_time.hpp"

namespace tarn::tui::console {

namespace {

// The C runtime's localtime_s takes 1970-01-01 to 3000-12-31 only. Instants
// outside a safe part of that (two days in from each end, for the zones far
// from UTC) are moved by whole 400-year cycles into 2000 to 2399, converted,
// and their year moved back: the same date, weekday and clock time.
constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kSafeFirst = 2 * kDay;                 // 1970-01-03
constexpr std::int64_t kSafeEnd = 32'535'216'000 - 2 * kDay;  // 3001-01-01, less two days
constexpr std::int64_t kCycleFirst = 946'684'800;             // 2000-01-01

}  // namespace

std::tm localTime(base::Time t) {
  std::int64_t secs = t.unixSeconds();
  std::int64_t cycles = 0;
  if (secs < kSafeFirst || secs >= kSafeEnd) {
    cycles = cyclesInto(secs, kCycleFirst);
    secs += cycles * kSecondsPer400Years;
  }
  const auto tt = static_cast<std::time_t>(secs);
  std::tm parts{};
  if (localtime_s(&parts, &tt) != 0) {
    parts = std::tm{};
    parts.tm_mday = 1;
    return parts;
  }
  parts.tm_year -= static_cast<int>(cycles * 400);
  return parts;
}

}  // namespace tarn::tui::console
