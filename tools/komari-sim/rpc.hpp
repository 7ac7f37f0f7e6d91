// JSON-RPC 2.0 request parsing, method dispatch and reply envelopes of the
// simulated Komari server.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fleet.hpp"
#include "options.hpp"

namespace komari_sim {

/// What a handler needs to know about the caller and the moment.
struct CallContext {
  const Fleet& fleet;
  const Shape& shape;
  bool admin = false;
  std::int64_t nowNanos = 0;
  // Copies of the nodes taken down at run time, offline since then, by index.
  const std::map<int, Node>* downed = nullptr;

  /// The node as this call sees it: offline when it was taken down.
  const Node& seen(const Node& node) const {
    if (downed == nullptr) return node;
    const auto it = downed->find(node.index);
    return it == downed->end() ? node : it->second;
  }
};

/// The copies CallContext::downed holds for `shape`.
std::map<int, Node> downedNodes(const Fleet& fleet, const Shape& shape);

/// An HTTP reply to send.
struct HttpReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
};

/// One request object that passed the envelope checks.
struct RpcCall {
  std::string method;
  std::string idJson = "null";  // raw JSON of "id" ("null" when absent)
  std::string paramsJson;       // raw JSON of "params", empty when absent
};

/// Result of looking at a request body: either calls to run, or a reply
/// (HTTP 400 with an error object) for an unparsable request.
struct ParsedBody {
  bool ok = false;
  bool batch = false;
  std::vector<RpcCall> calls;
  HttpReply error;
};

/// Checks a POST body: JSON, "jsonrpc" "2.0", a method. Batches (arrays)
/// give one call per element.
ParsedBody parseBody(std::string_view body);

/// Returns the names of the registered methods for the current shapes, sorted;
/// `internal` adds the rpc.* methods.
std::vector<std::string> registeredMethods(const Shape& shape, bool internal);

/// Runs one call and returns the whole reply object (HTTP 200).
std::string runCall(const RpcCall& call, const CallContext& ctx);

/// Reply object with `resultJson` as the result.
std::string resultEnvelope(const std::string& idJson, std::string_view resultJson);

/// Reply object with an error; `dataJson` is left out when empty.
std::string errorEnvelope(const std::string& idJson, int code, std::string_view message,
                          std::string_view dataJson = {});

/// A result of the method's shape whose members have the wrong JSON types.
std::string badTypeResult(const std::string& method);

/// The "data" object of the public endpoint and of common:getPublicInfo.
std::string publicInfoJson(const Shape& shape);

}  // namespace komari_sim
