#pragma once
// Decoding Komari replies into the wire records. The JSON reader stays inside
// the implementation; callers hand over the reply text and a target.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "komari/records.hpp"

namespace tarn::komari {

// Any record a reply (or a part of one) decodes into.
using DecodeTarget =
    std::variant<NullTime*, Node*, komari::Status*, NodeMap*, StatusMap*, RecentStatusResp*,
                 LoadRecordsResp*, PingRecordsResp*, PublicInfo*, VersionInfo*, MeInfo*,
                 std::string*, std::vector<std::string>*>;

// Decodes the first JSON value of `json` into `target` with the lenient
// record rules; the error message is the reader's.
base::Status decodeJSON(std::string_view json, DecodeTarget target);

// Decodes a JSON-RPC reply body for `method` into `target`. Returns the
// messages "<method>: decode response: ...", "<method>: RPC <code>: <message>",
// "<method>: empty result" and "<method>: decode result: ...". A "result" of
// null leaves the target untouched and succeeds. `body` gains padding in place.
base::Status decodeRPCReply(std::string_view method, std::string& body, DecodeTarget target);

// Lets go of the calling thread's reader buffers when a large reply made them
// large: a thread that lives long and decodes a big reply now and then need
// not keep several times its size. Between the replies of one refresh they
// are worth keeping.
void releaseReaderBuffers();

// The reply of GET /api/public.
struct PublicEnvelope {
  std::string status;   // "status"
  std::string message;  // "message"
  PublicInfo data;      // "data"
};

// Decodes the public endpoint's body; the error message is the reader's.
base::Status decodePublicEnvelope(std::string& body, PublicEnvelope& out);

}  // namespace tarn::komari
