#pragma once
// Writing a JSON-RPC batch and finding the replies in the server's answer to
// one, without decoding them: each reply is decoded later on its own, as the
// reply to a single request would be.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::komari {

// One request of a batch: the remote method and its params as JSON text (an
// object or null).
struct BatchCall {
  std::string_view method;
  std::string params;
};

// The body [{"jsonrpc":"2.0","method":M,"params":P,"id":1},...], the calls
// numbered 1, 2, ... in order.
std::string batchRequestBody(const std::vector<BatchCall>& calls);

// The reply objects of a batch answer, element i answering the request of id
// i + 1, as views into `body`. Nothing when the body is not a JSON array of
// exactly `count` objects each with an integer "id" from 1 to `count`, every
// one of them once: a single object, an error object, an array with a reply
// missing or repeated or without its id, a page of HTML. Only the structure
// is looked at; whether each reply is well-formed JSON is for its decoder.
std::optional<std::vector<std::string_view>> splitBatchReply(std::string_view body,
                                                              std::size_t count);

}  // namespace tarn::komari
