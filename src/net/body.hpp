#pragma once
// Collecting a reply body into memory.

#include <cstddef>
#include <string>
#include <string_view>

#include "net/session.hpp"

namespace tarn::net {

// How much of an error reply's body is kept (and quoted in messages).
inline constexpr std::size_t kErrorBodyLimit = 4096;

inline bool isSuccess(long status) { return status >= 200 && status <= 299; }

// A body handler that keeps a 2xx reply's body whole and only the first
// kErrorBodyLimit bytes of any other, reading no further.
class BodyCollector {
 public:
  // `spare` bytes are reserved behind a body whose length is announced, for
  // a reader that wants padding (the JSON reader wants 64), so that a large
  // reply is neither regrown nor copied again.
  explicit BodyCollector(std::size_t spare = 0) : spare_(spare) {}

  bool operator()(const ReplyHead& head, std::string_view piece);

  std::string& body() { return body_; }

 private:
  std::size_t spare_;
  std::string body_;
};

}  // namespace tarn::net
