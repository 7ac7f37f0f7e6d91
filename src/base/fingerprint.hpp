#pragma once
// A 128-bit fingerprint of some bytes, to tell whether a reply repeats the
// one before it without keeping the earlier reply's bytes.

#include <cstdint>
#include <string_view>

namespace tarn::base {

struct Fingerprint {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// Returns the fingerprint of `bytes`. Four lanes of 64-bit multiply and
// rotate rounds (the rounds of xxHash64) run over 32-byte stripes, and two
// mixes fold them into 128 bits. Two texts of one length that differ in a
// single 8-byte word always differ here; other changes go unnoticed about
// once in 2^64. The value is for this process only (it follows the byte
// order of the machine).
// Not a cryptographic hash: it only tells one reply of a server from the
// next, and the server decides what is shown anyway.
Fingerprint fingerprint(std::string_view bytes);

}  // namespace tarn::base
