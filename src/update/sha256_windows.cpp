// SHA-256 through BCrypt, the hash provider every Windows since Vista ships.
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "update/sha256.hpp"

namespace tarn::update {

// Owns the two BCrypt handles of one digest; ok is true only when both were opened.
struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;

  State() {
    // The hash is created only if the provider opened, since it needs that handle.
    ok = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
         BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  }
  ~State() {
    // The hash goes before the provider it was made from. Either handle may still be null when the
    // constructor stopped early.
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
  // A copy would close the same handles a second time.
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

bool Sha256::started() const { return state_->ok; }

// BCrypt is linked in, so there is no library to be missing; a failed start shows only in
// started().
std::string Sha256::unavailable() const { return {}; }

bool Sha256::update(const void* data, std::size_t size) {
  if (!state_->ok) return false;
  // BCryptHashData takes a non-const pointer although it only reads the bytes.
  auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
  // For 5 GiB (5368709120 bytes) the chunks are 4294967295 and 1073741825. A size of zero adds
  // nothing and succeeds.
  while (size > 0) {
    // BCryptHashData takes a 32-bit length.
    const auto chunk = static_cast<ULONG>(std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
    if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, bytes, chunk, 0))) return false;
    bytes += chunk;
    size -= chunk;
  }
  return true;
}

std::optional<Sha256::Digest> Sha256::finish() {
  Digest out{};
  if (!state_->ok ||
      !BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, out.data(), static_cast<ULONG>(out.size()), 0))) {
    return std::nullopt;
  }
  return out;
}

}  // namespace tarn::update
