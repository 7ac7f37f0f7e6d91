#include <openssl/evp.h>

#include "update/sha256.hpp"

namespace tarn::update {

struct Sha256::State {
  struct Free {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> md{EVP_MD_CTX_new()};
  bool ok = md && EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) == 1;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

bool Sha256::started() const { return state_->ok; }

bool Sha256::update(const void* data, std::size_t size) {
  return state_->ok && EVP_DigestUpdate(state_->md.get(), data, size) == 1;
}

std::optional<Sha256::Digest> Sha256::finish() {
  Digest out{};
  unsigned int size = 0;
  if (!state_->ok || EVP_DigestFinal_ex(state_->md.get(), out.data(), &size) != 1 ||
      size != out.size()) {
    return std::nullopt;
  }
  return out;
}

}  // namespace tarn::update
