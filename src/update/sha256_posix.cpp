// libcrypto is opened the first time a digest is made, so that only `tarn
// update` maps it (see base/shared_library.hpp).
#include <openssl/evp.h>

#include <optional>
#include <string>

#include "base/shared_library.hpp"
#include "update/sha256.hpp"

namespace tarn::update {

namespace {

// Pointers to the EVP functions used below. They may be called only while error is empty; open()
// leaves them all null when it sets one.
struct Libcrypto {
  decltype(&::EVP_MD_CTX_new) md_ctx_new = nullptr;
  decltype(&::EVP_MD_CTX_free) md_ctx_free = nullptr;
  decltype(&::EVP_sha256) sha256 = nullptr;
  decltype(&::EVP_DigestInit_ex) digest_init = nullptr;
  decltype(&::EVP_DigestUpdate) digest_update = nullptr;
  decltype(&::EVP_DigestFinal_ex) digest_final = nullptr;
  std::optional<std::string> error;
};

// Reports failure through the error member, so that libcrypto() can keep the outcome, good or bad,
// in one static object.
Libcrypto open() {
  Libcrypto out;
  auto lib = base::SharedLibrary::open({"libcrypto.so.3", "libcrypto.3.dylib"});
  if (!lib) {
    out.error = "tarn update needs libcrypto: " + lib.error().message;
    return out;
  }
  const bool complete = lib->bind("EVP_MD_CTX_new", out.md_ctx_new) &&
                        lib->bind("EVP_MD_CTX_free", out.md_ctx_free) &&
                        lib->bind("EVP_sha256", out.sha256) &&
                        lib->bind("EVP_DigestInit_ex", out.digest_init) &&
                        lib->bind("EVP_DigestUpdate", out.digest_update) &&
                        lib->bind("EVP_DigestFinal_ex", out.digest_final);
  // Assigning a fresh table also clears the pointers that were bound before the missing one.
  if (!complete)
    out = Libcrypto{.error = "tarn update needs libcrypto: it lacks " + lib->missing()};
  return out;
}

// A function-local static is initialised once, even with several threads, so a failed open is
// remembered too and not tried again.
const Libcrypto& libcrypto() {
  static const Libcrypto once = open();
  return once;
}

}  // namespace

// The order of the members matters: they are initialised from top to bottom, and md needs fn,
// while ok needs both.
struct Sha256::State {
  const Libcrypto& fn = libcrypto();
  // The deleter carries the function pointer, since EVP_MD_CTX_free is known only once the library
  // is open.
  struct Free {
    decltype(&::EVP_MD_CTX_free) free;
    void operator()(EVP_MD_CTX* c) const { free(c); }
  };
  // Without the library md stays null, and unique_ptr does not call its deleter for null, so the
  // null md_ctx_free is never used.
  std::unique_ptr<EVP_MD_CTX, Free> md{fn.error ? nullptr : fn.md_ctx_new(), Free{fn.md_ctx_free}};
  // OpenSSL returns 1 for success. A null md ends the test before digest_init is called.
  bool ok = md && fn.digest_init(md.get(), fn.sha256(), nullptr) == 1;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

bool Sha256::started() const { return state_->ok; }

std::string Sha256::unavailable() const { return state_->fn.error.value_or(""); }

bool Sha256::update(const void* data, std::size_t size) {
  return state_->ok && state_->fn.digest_update(state_->md.get(), data, size) == 1;
}

std::optional<Sha256::Digest> Sha256::finish() {
  Digest out{};
  unsigned int size = 0;
  // The length written must be the full 32 bytes, or the digest is treated as failed.
  if (!state_->ok || state_->fn.digest_final(state_->md.get(), out.data(), &size) != 1 ||
      size != out.size()) {
    return std::nullopt;
  }
  return out;
}

}  // namespace tarn::update
