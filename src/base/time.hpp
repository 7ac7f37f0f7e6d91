#pragma once
// An instant together with the zone offset it was written in.

#include <chrono>
#include <cstdint>

namespace tarn::base {

using Nanos = std::chrono::nanoseconds;
using SysTime = std::chrono::sys_time<Nanos>;

// Durations are signed 64-bit nanosecond counts.
using Duration = std::int64_t;
inline constexpr Duration kMillisecond = 1'000'000;
inline constexpr Duration kSecond = 1'000'000'000;
inline constexpr Duration kMinute = 60 * kSecond;
inline constexpr Duration kHour = 60 * kMinute;

struct Timestamp {
  SysTime instant{};       // UTC instant; the zero value is the Unix epoch
  int offsetSeconds = 0;   // the offset the text was written with (Z is 0)

  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

inline SysTime nowUTC() {
  return std::chrono::time_point_cast<Nanos>(std::chrono::system_clock::now());
}

}  // namespace tarn::base
