// Komari's replies: the JSON-RPC envelope around every reply type the client
// asks for, and the public endpoint's envelope. The first byte picks the
// reply; the rest is the body as the server sent it. Decoded nodes and
// statuses also go through the snapshot, whose sums must not overflow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "komari/decode.hpp"
#include "komari/snapshot.hpp"

using namespace tarn;
using namespace tarn::komari;

namespace {

template <typename T>
void rpc(std::string_view method, std::string& body) {
  T out{};
  (void)decodeRPCReply(method, body, &out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned kind = data[0];
  std::string body(fuzz::asText(data + 1, size - 1));
  switch (kind % 11) {
    case 0: rpc<VersionInfo>("common:getVersion", body); break;
    case 1: rpc<MeInfo>("common:getMe", body); break;
    case 2: rpc<std::string>("rpc.version", body); break;
    case 3: rpc<std::vector<std::string>>("rpc.methods", body); break;
    case 4: {
      NodeMap nodes;
      if (decodeRPCReply("common:getNodes", body, &nodes)) {
        (void)NewSnapshot("http://127.0.0.1", nodes, {}, {});
      }
      break;
    }
    case 5: {
      StatusMap status;
      if (decodeRPCReply("common:getNodesLatestStatus", body, &status)) {
        // Every status gets its node, so that all of them are summed.
        NodeMap nodes;
        for (const auto& [uuid, s] : status) nodes[uuid].UUID = uuid;
        const auto snap = NewSnapshot("http://127.0.0.1", nodes, status, {});
        fuzz::check(snap.Online <= snap.Total, "more nodes online than there are");
      }
      break;
    }
    case 6: rpc<RecentStatusResp>("common:getNodeRecentStatus", body); break;
    case 7: rpc<LoadRecordsResp>("common:getRecords", body); break;
    case 8: rpc<PingRecordsResp>("common:getRecords", body); break;
    case 9: rpc<PublicInfo>("common:getPublicInfo", body); break;
    default: {
      PublicEnvelope envelope;
      (void)decodePublicEnvelope(body, envelope);
      break;
    }
  }
  return 0;
}
