#pragma once
// SHA-256 through the system's own library: OpenSSL's libcrypto on POSIX
// systems (opened on first use), BCrypt (CNG) on Windows, which saves Windows
// builds a libcrypto.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace tarn::update {

class Sha256 {
 public:
  using Digest = std::array<unsigned char, 32>;

  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // False when the library could not start a digest.
  bool started() const;
  // Why the library is not there ("tarn update needs libcrypto: ..."); empty
  // when it is, even if it refused to start the digest.
  std::string unavailable() const;
  // Adds the bytes; false when the library refuses them.
  bool update(const void* data, std::size_t size);
  // The digest of everything added; absent when the library fails.
  std::optional<Digest> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarn::update
