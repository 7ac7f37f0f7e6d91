// What a refresh asks the server for, and the snapshot it makes of the
// replies and of what the refresh before kept (see node_cache.hpp).
#include <string_view>
#include <utility>

#include "base/fingerprint.hpp"
#include "komari/client.hpp"
#include "komari/request_json.hpp"
#include "komari/round_trip.hpp"

namespace tarn::komari {

namespace {

constexpr std::string_view kPublicInfo = "common:getPublicInfo";
constexpr std::string_view kNodes = "common:getNodes";
constexpr std::string_view kAdmin = "admin:listClients";
constexpr std::string_view kStatus = "common:getNodesLatestStatus";
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// The calls of one round trip and where each stands in it.
struct Plan {
  std::vector<BatchCall> calls;
  std::size_t publicInfo = kAbsent, nodes = kAbsent, admin = kAbsent, status = kAbsent,
              version = kAbsent, rpcVersion = kAbsent, me = kAbsent, methods = kAbsent;

  std::size_t add(std::string_view method, std::string params = "{}") {
    calls.push_back(BatchCall{method, std::move(params)});
    return calls.size() - 1;
  }
};

// Everything, in the order a refresh has always asked (the order single
// exchanges keep); without the statuses when they are at hand already.
Plan sitePlan(bool withAPIKey, bool withStatus) {
  Plan plan;
  plan.publicInfo = plan.add(kPublicInfo);
  plan.nodes = plan.add(kNodes);
  if (withAPIKey) plan.admin = plan.add(kAdmin);
  if (withStatus) plan.status = plan.add(kStatus);
  plan.version = plan.add("common:getVersion");
  plan.rpcVersion = plan.add("rpc.version", "null");
  plan.me = plan.add("common:getMe");
  plan.methods = plan.add("rpc.methods", ParamsObject().add("internal", false).json());
  return plan;
}

// Takes and decodes reply `i` into `out`; a failure leaves `out` zero.
template <class T>
base::Status takeInto(RoundTrip& round, std::size_t i, T& out) {
  auto body = round.take(i);
  if (!body) return base::fail(std::move(body.error()));
  if (auto st = round.decode(i, *body, &out); !st) {
    out = T{};
    return st;
  }
  return {};
}

// The public settings, from the public endpoint when the remote call fails.
void readPublicInfo(const Client& client, const base::Context& ctx, RoundTrip& round,
                    const Plan& plan, SiteFacts& facts) {
  if (takeInto(round, plan.publicInfo, facts.Public)) return;
  // Older servers and private sites still answer the public endpoint.
  if (auto got = client.PublicEndpoint(ctx)) {
    facts.Public = std::move(*got);
  } else {
    facts.PublicErr = std::move(got.error());
  }
}

// The rest of the site facts: a failure only leaves its field empty.
void readFacts(RoundTrip& round, const Plan& plan, SiteFacts& facts) {
  (void)takeInto(round, plan.version, facts.Version);
  (void)takeInto(round, plan.rpcVersion, facts.RPCVersion);
  (void)takeInto(round, plan.me, facts.Me);
  (void)takeInto(round, plan.methods, facts.Methods);
}

// The visible nodes from the node list and, with a key, the admin list,
// taken over from `cache` when both replies are the ones it was built from.
// Only a failing node list fails; a failing admin list lands in `detailErr`.
base::Result<BuiltNodes> readNodeLists(RoundTrip& round, const Plan& plan, NodeCache& cache,
                                       std::optional<base::Error>& detailErr) {
  auto nodesText = round.peek(plan.nodes);
  if (!nodesText) return base::fail(std::move(nodesText.error()));
  NodeSource source{base::fingerprint(*nodesText), std::nullopt};
  NodeMap nodes;
  // A node list the kept nodes were built from decoded then and decodes
  // the same now: it waits until the admin list tells whether it is needed
  // at all. Any other fails the refresh here, before the next request.
  const bool nodesDeferred = cache.builtFrom(source.nodes);
  if (!nodesDeferred) {
    if (auto st = takeInto(round, plan.nodes, nodes); !st) return base::fail(std::move(st.error()));
  }
  if (plan.admin != kAbsent) {
    if (auto adminText = round.peek(plan.admin)) {
      source.admin = base::fingerprint(*adminText);
    } else {
      detailErr = std::move(adminText.error());
    }
  }
  if (auto kept = detailErr ? std::nullopt : cache.find(source)) return std::move(*kept);

  if (nodesDeferred) {
    if (auto st = takeInto(round, plan.nodes, nodes); !st) return base::fail(std::move(st.error()));
  }
  if (plan.admin != kAbsent && !detailErr) {
    NodeMap admin;
    if (auto st = takeInto(round, plan.admin, admin)) {
      mergeNodeDetails(nodes, admin);
    } else {
      detailErr = std::move(st.error());
    }
  }
  // Copied, not moved, out of the map: the copies are made in one go
  // and lie together, while moved strings would stay scattered among the
  // map's freed records for as long as the nodes are kept, and the
  // statuses of each refresh after would fill and leave those gaps in
  // turn (6 MB more resident memory every other refresh at 10,000 nodes).
  BuiltNodes built{visibleInOrder(nodes), KnownNodes(nodes)};
  // Nodes without their admin details are not kept: the next refresh
  // whose admin list answers builds them whole.
  if (!detailErr) cache.keep(source, built);
  return built;
}

// The site facts and node lists of a round trip planned by sitePlan, with
// the statuses in between where the plan holds them (into `status`).
base::Result<Site> readSite(const Client& client, const base::Context& ctx, RoundTrip& round,
                            const Plan& plan, NodeCache& cache, StatusMap* status) {
  Site site;
  readPublicInfo(client, ctx, round, plan, site.facts);
  auto nodes = readNodeLists(round, plan, cache, site.detailErr);
  if (!nodes) return base::fail(std::move(nodes.error()));
  site.nodes = std::move(*nodes);
  // The lists are not needed past this point; a big fleet's are megabytes.
  round.drop(plan.nodes);
  if (plan.admin != kAbsent) round.drop(plan.admin);
  if (plan.status != kAbsent) {
    if (auto st = takeInto(round, plan.status, *status); !st) return base::fail(std::move(st.error()));
    fillTrafficTotals(*status);
  }
  readFacts(round, plan, site.facts);
  return site;
}

komari::Snapshot assemble(const Client& client, const Site& site, StatusMap status,
                          base::Time statusAt) {
  komari::Snapshot snap =
      assembleSnapshot(client.DisplayURL(), site.nodes.visible, std::move(status), site.facts.Public);
  // The servers' states are as of the status reply; the rest may be older.
  snap.FetchedAt = statusAt;
  snap.LastErr = site.facts.PublicErr;
  snap.NodeDetailErr = site.detailErr;
  snap.Version = site.facts.Version;
  snap.RPCVersion = site.facts.RPCVersion;
  snap.Me = site.facts.Me;
  snap.Methods = site.facts.Methods;
  return snap;
}

base::Result<komari::Snapshot> refresh(const Client& client, const base::Context& ctx,
                                       NodeCache& cache, Reload reload) {
  const std::optional<Site> kept = cache.siteDue(reload) ? std::nullopt : cache.site();
  if (!kept) {
    // Everything, in one round trip.
    const Plan plan = sitePlan(client.HasAPIKey(), true);
    RoundTrip round(client, ctx, plan.calls);
    StatusMap status;
    auto site = readSite(client, ctx, round, plan, cache, &status);
    if (!site) return base::fail(std::move(site.error()));
    cache.keepSite(*site);
    return assemble(client, *site, std::move(status), round.receivedAt(plan.status));
  }

  RoundTrip round(client, ctx, {BatchCall{kStatus, "{}"}});
  StatusMap status;
  if (auto st = takeInto(round, 0, status); !st) return base::fail(std::move(st.error()));
  fillTrafficTotals(status);
  if (kept->nodes.known.holdsAll(status)) {
    return assemble(client, *kept, std::move(status), round.receivedAt(0));
  }
  // A node the lists did not hold: the lists and facts at once, in a round
  // trip of their own. Its nodes count as known from now on, so that a
  // status the lists never explain (a node listed to nobody) asks once.
  const Plan plan = sitePlan(client.HasAPIKey(), false);
  RoundTrip again(client, ctx, plan.calls);
  auto site = readSite(client, ctx, again, plan, cache, nullptr);
  if (!site) return base::fail(std::move(site.error()));
  site->nodes.known = site->nodes.known.with(status);
  cache.keepSite(*site);
  return assemble(client, *site, std::move(status), round.receivedAt(0));
}

}  // namespace

base::Result<komari::Snapshot> Client::Snapshot(const base::Context& ctx) const {
  NodeCache once;  // nothing to take over, nothing kept past this call
  return Snapshot(ctx, once);
}

base::Result<komari::Snapshot> Client::Snapshot(const base::Context& ctx, NodeCache& cache,
                                                Reload reload) const {
  auto snap = refresh(*this, ctx, cache, reload);
  if (!snap) cache.refreshFailed();
  return snap;
}

}  // namespace tarn::komari
