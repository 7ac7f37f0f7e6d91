#pragma once
// The Komari API client: JSON-RPC 2.0 at <base>/api/rpc2 and the public
// endpoint at <base>/api/public. Read-only after construction and safe to use
// from several threads at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.hpp"
#include "base/result.hpp"
#include "base/time.hpp"
#include "komari/node_cache.hpp"
#include "komari/records.hpp"
#include "komari/snapshot.hpp"
#include "net/session.hpp"

namespace tarn::komari {

// The largest reply body the client reads: a status reply for 10,000 nodes
// is about 7 MB, so this leaves room for some 300,000.
inline constexpr std::size_t kReplyLimit = std::size_t{256} << 20;

// How to reach a Komari server.
struct ClientOptions {
  std::string url;                      // base URL; "https://" is assumed without a scheme
  std::string apiKey;                   // sent as a Bearer token; blank for none
  base::Duration timeout = 0;           // each exchange; zero or less means 10 s
  std::size_t bodyLimit = kReplyLimit;  // larger replies fail the call
  // A PEM bundle trusted instead of the system's certificates; empty for
  // CURL_CA_BUNDLE, SSL_CERT_FILE or the system's (see net/tls.hpp).
  std::string caFile;
  // Extra headers for every request (an access proxy's credentials): names
  // must be HTTP tokens, neither may hold a control character, and
  // Authorization is refused while an API key is set.
  std::vector<std::pair<std::string, std::string>> headers;
};

// The detail screen's records of one node, each with its own failure.
struct NodeHistory {
  base::Result<RecentStatusResp> recent;
  std::optional<base::Result<LoadRecordsResp>> load;  // none without a look-back
  std::optional<base::Result<PingRecordsResp>> ping;
};

// One request as the client makes it (its body cap included).
using HTTPRequest = net::Request;

// The reply to one exchange: the status code, the body (of an error reply
// only its start), and where a redirect points (absolute; empty for none).
struct HTTPReply {
  long status = 0;
  std::string body;
  std::string redirect{};
};

// Makes one HTTP exchange for the client.
using ExchangeFunc =
    std::function<base::Result<HTTPReply>(const base::Context&, const HTTPRequest&)>;

// Exchanges over the network, each bounded by `timeout` and the context;
// copies share their kept-alive connections.
ExchangeFunc networkExchange(base::Duration timeout, net::Settings settings = {});

class Client {
 public:
  ~Client();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;

  // The normalised base URL: scheme, optional user information, host, optional
  // port and path, without trailing "/", query or fragment.
  const std::string& BaseURL() const;
  // The base URL as it may be shown: a password in it is replaced by "xxxxx".
  const std::string& DisplayURL() const;
  bool HasAPIKey() const;
  // Whether the API key goes out unencrypted: a key is set and the URL is
  // plain http to a host that is neither "localhost" nor a loopback address.
  bool KeyOverPlainHTTP() const;

  base::Result<VersionInfo> Version(const base::Context& ctx) const;
  base::Result<MeInfo> Me(const base::Context& ctx) const;
  base::Result<std::string> RPCVersion(const base::Context& ctx) const;
  base::Result<std::vector<std::string>> Methods(const base::Context& ctx, bool internal) const;
  base::Result<NodeMap> Nodes(const base::Context& ctx) const;
  base::Result<NodeMap> AdminClients(const base::Context& ctx) const;
  base::Result<StatusMap> LatestStatus(const base::Context& ctx) const;
  base::Result<RecentStatusResp> RecentStatus(const base::Context& ctx,
                                              const std::string& uuid) const;
  base::Result<LoadRecordsResp> LoadRecords(const base::Context& ctx, const std::string& uuid,
                                            std::int64_t hours, const std::string& loadType,
                                            std::int64_t maxCount) const;
  base::Result<PingRecordsResp> PingRecords(const base::Context& ctx, const std::string& uuid,
                                            std::int64_t hours, std::int64_t taskID,
                                            std::int64_t maxCount) const;
  base::Result<PublicInfo> GetPublicInfo(const base::Context& ctx) const;
  // RecentStatus and, for a look-back of `hours` > 0, LoadRecords (all
  // load types) and PingRecords (every task), up to `maxCount` each: one
  // round trip (see round_trip.hpp).
  NodeHistory History(const base::Context& ctx, const std::string& uuid, std::int64_t hours,
                      std::int64_t maxCount) const;
  // GET /api/public alone: where GetPublicInfo turns when the remote call
  // fails.
  base::Result<PublicInfo> PublicEndpoint(const base::Context& ctx) const;

  // Gathers and merges the whole-server view: every call in one round trip
  // (see round_trip.hpp), as a first refresh makes it.
  base::Result<komari::Snapshot> Snapshot(const base::Context& ctx) const;
  // A refresh that keeps what it fetched in `cache` for the next: the latest
  // statuses alone while the site facts and node lists kept are due for
  // neither `reload` nor their age (see node_cache.hpp), everything in one
  // round trip otherwise. Fetched node lists that repeat the ones the kept
  // nodes were built from hand on those nodes. A refresh that fails makes
  // the next one fetch everything.
  base::Result<komari::Snapshot> Snapshot(const base::Context& ctx, NodeCache& cache,
                                          Reload reload = Reload::asNeeded) const;

 private:
  friend class RoundTrip;
  friend base::Result<Client> NewClient(const ClientOptions&);
  friend base::Result<Client> NewClientWithExchange(const std::string&, const std::string&,
                                                    ExchangeFunc);
  struct Impl;
  explicit Client(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Takes the traffic totals from "net_total_out" and "net_total_in" where a
// server names them so (LatestStatus does it to every reply).
void fillTrafficTotals(StatusMap& statuses);

// Normalises the URL and builds the client.
base::Result<Client> NewClient(const ClientOptions& options);

// NewClient with the URL, the key and the time-out alone.
base::Result<Client> NewClientWithOptions(const std::string& baseURL, const std::string& apiKey,
                                          base::Duration timeout);

// Builds a client whose exchanges go through `exchange` instead of the
// network (benchmarks replay captured replies through it).
base::Result<Client> NewClientWithExchange(const std::string& baseURL, const std::string& apiKey,
                                           ExchangeFunc exchange);

}  // namespace tarn::komari
