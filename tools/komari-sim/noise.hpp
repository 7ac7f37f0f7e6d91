// Deterministic noise: hashes of (seed, node, channel, time) and smooth
// waves built from them. Everything the fleet reports comes from these.
#pragma once

#include <cmath>
#include <cstdint>

namespace komari_sim {

/// The splitmix64 finaliser.
inline std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

inline std::uint64_t hash(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0,
                          std::uint64_t d = 0) {
  return mix(mix(mix(mix(a) ^ b) ^ c) ^ d);
}

/// Uniform in [0, 1).
inline double unit(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

/// A smooth wave in [0, 1) with period `period` seconds: smoothstep
/// interpolation between hashed values at the period's knots.
inline double smooth(std::uint64_t salt, std::uint64_t channel, double t, double period) {
  const double x = t / period;
  const double k = std::floor(x);
  const double f = x - k;
  const auto ki = static_cast<std::int64_t>(k);
  const double a = unit(hash(salt, channel, static_cast<std::uint64_t>(ki)));
  const double b = unit(hash(salt, channel, static_cast<std::uint64_t>(ki + 1)));
  const double w = f * f * (3 - 2 * f);
  return a + (b - a) * w;
}

/// Rounds to two decimals, as agents report percentages.
inline double round2(double x) { return std::round(x * 100) / 100; }

}  // namespace komari_sim
