#include "base/fingerprint.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace tarn::base {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

constexpr std::uint64_t round(std::uint64_t acc, std::uint64_t input) {
  return std::rotl(acc + input * kPrime2, 31) * kPrime1;
}

// MurmurHash3's finaliser: a bijection in which every input bit reaches
// every output bit.
constexpr std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

struct Lanes {
  std::array<std::uint64_t, 4> v{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};

  void stripe(const char* p) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + 8 * i, 8);
      v[i] = round(v[i], word);
    }
  }
};

}  // namespace

Fingerprint fingerprint(std::string_view bytes) {
  constexpr std::size_t kStripe = 32;
  Lanes lanes;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= kStripe; p += kStripe, left -= kStripe) lanes.stripe(p);
  // The tail is padded with zeros; the length folded in below keeps "a" and
  // "a\0" apart.
  std::array<char, kStripe> tail{};
  if (left > 0) std::memcpy(tail.data(), p, left);
  lanes.stripe(tail.data());

  const std::uint64_t length = static_cast<std::uint64_t>(bytes.size()) * kPrime5;
  const auto& v = lanes.v;
  Fingerprint out;
  out.low = mix(v[0] ^ mix(v[1] + length));
  out.high = mix(v[2] ^ mix(v[3] + out.low));
  return out;
}

}  // namespace tarn::base
