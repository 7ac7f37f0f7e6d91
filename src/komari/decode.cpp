// Entry points of reply decoding: whole JSON texts, JSON-RPC replies and the
// public endpoint's envelope.
#include "komari/decode.hpp"

#include <fmt/format.h>

#include "komari/json_reader.hpp"

namespace tarn::komari {

namespace {

// Each thread keeps one reader, so that its buffers are reused from reply to
// reply; a decoded value never outlives the call that parsed it.
simdjson::dom::parser& threadParser() {
  thread_local simdjson::dom::parser parser;
  return parser;
}

// Buffers sized for replies up to this many bytes are kept; larger ones are
// let go by releaseReaderBuffers.
constexpr std::size_t kKeptReaderCapacity = std::size_t{128} << 10;

base::Status readTarget(json::Element e, DecodeTarget target) {
  return std::visit(
      [&](auto* out) -> base::Status {
        using T = std::remove_pointer_t<decltype(out)>;
        if constexpr (std::is_same_v<T, NodeMap>) {
          return json::readNodeMap(e, *out);
        } else if constexpr (std::is_same_v<T, LoadRecordsResp>) {
          return json::readLoadRecords(e, *out);
        } else {
          return json::read(e, *out);
        }
      },
      target);
}

// The JSON-RPC error object.
struct RPCError {
  std::int64_t Code = 0;
  std::string Message;
};

constexpr json::FieldTable kRPCErrorFields(std::array{
    json::field<&RPCError::Code>("code"),
    json::field<&RPCError::Message>("message"),
});

constexpr json::FieldTable kEnvelopeFields(std::array{
    json::field<&PublicEnvelope::status>("status"),
    json::field<&PublicEnvelope::message>("message"),
    json::field<&PublicEnvelope::data>("data"),
});

}  // namespace

void releaseReaderBuffers() {
  simdjson::dom::parser& parser = threadParser();
  if (parser.capacity() > kKeptReaderCapacity) parser = simdjson::dom::parser{};
}

base::Status decodeJSON(std::string_view text, DecodeTarget target) {
  std::string copy(text);
  auto root = json::parseFirst(threadParser(), copy);
  if (!root) return base::fail(std::move(root.error()));
  return readTarget(*root, target);
}

base::Status decodeRPCReply(std::string_view method, std::string& body, DecodeTarget target) {
  auto root = json::parseFirst(threadParser(), body);
  auto responseError = [&](base::Error inner) {
    return base::fail(base::wrap(fmt::format("{}: decode response", method), std::move(inner)));
  };
  if (!root) return responseError(std::move(root.error()));
  json::Element reply = *root;

  // The "result" is kept as a view into the parsed reply and decoded only
  // once the envelope has been read: an error object wins over any result.
  std::optional<json::Element> result;
  std::optional<RPCError> rpcError;
  if (!reply.is_null()) {
    if (!reply.is_object()) return responseError(json::typeError("an object", reply));
    for (auto [key, value] : simdjson::dom::object(reply)) {
      base::Status st;
      if (key == "result") {
        result = value;
      } else if (key == "error") {
        if (value.is_null()) {
          rpcError.reset();
        } else {
          RPCError parsed;
          st = kRPCErrorFields.readObject(value, parsed);
          rpcError = std::move(parsed);
        }
      } else if (key == "jsonrpc") {
        std::string version;
        st = json::read(value, version);
      } else if (key == "id") {
        std::int64_t id = 0;
        st = json::read(value, id);
      }
      if (!st) return responseError(json::memberError(key, std::move(st.error())));
    }
  }
  if (rpcError) {
    return base::fail(fmt::format("{}: RPC {}: {}", method, rpcError->Code, rpcError->Message));
  }
  if (!result) return base::fail(fmt::format("{}: empty result", method));
  if (auto st = readTarget(*result, target); !st) {
    return base::fail(base::wrap(fmt::format("{}: decode result", method), std::move(st.error())));
  }
  return {};
}

base::Status decodePublicEnvelope(std::string& body, PublicEnvelope& out) {
  auto root = json::parseFirst(threadParser(), body);
  if (!root) return base::fail(std::move(root.error()));
  return kEnvelopeFields.readObject(*root, out);
}

}  // namespace tarn::komari
