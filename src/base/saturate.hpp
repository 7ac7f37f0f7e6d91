#pragma once
// Arithmetic on numbers that come from outside (a server, a flag): sums and
// differences stop at the ends of the type instead of wrapping, which would
// be undefined behaviour and would show a huge sum as a negative one.

#include <cstdint>
#include <limits>

namespace tarn::base {

// a + b, held at INT64_MIN or INT64_MAX when the true sum lies beyond.
constexpr std::int64_t addSat(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_add_overflow(a, b, &out)) return out;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// a - b, held at INT64_MIN or INT64_MAX when the true difference lies beyond.
constexpr std::int64_t subSat(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// a * b, held at INT64_MIN or INT64_MAX when the true product lies beyond.
constexpr std::int64_t mulSat(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_mul_overflow(a, b, &out)) return out;
  return (a < 0) == (b < 0) ? std::numeric_limits<std::int64_t>::max()
                            : std::numeric_limits<std::int64_t>::min();
}

}  // namespace tarn::base
