// The answer to a batch: finding the replies in it, then decoding each as
// the reply to a single request. The first byte is the number of requests
// (1 to 16); the rest is the body as the server sent it. Every reply found
// must be an object's text inside the body, and the replies must not overlap.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "komari/batch_reply.hpp"
#include "komari/decode.hpp"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] % 16 + 1;
  const std::string_view body = fuzz::asText(data + 1, size - 1);
  const auto replies = komari::splitBatchReply(body, count);
  if (!replies) return 0;
  fuzz::check(replies->size() == count, "one reply a request", body);
  for (const std::string_view& reply : *replies) {
    fuzz::check(reply.data() >= body.data() &&
                    reply.data() + reply.size() <= body.data() + body.size(),
                "a reply lies inside the body", body);
    fuzz::check(reply.size() >= 2 && reply.front() == '{' && reply.back() == '}',
                "a reply is an object's text", reply);
    for (const std::string_view& other : *replies) {
      const bool apart = &other == &reply || other.data() + other.size() <= reply.data() ||
                         reply.data() + reply.size() <= other.data();
      fuzz::check(apart, "replies do not overlap", body);
    }
    std::string text(reply);
    std::string out;
    (void)komari::decodeRPCReply("rpc.version", text, &out);
  }
  return 0;
}
