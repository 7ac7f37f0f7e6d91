// Assembly of the whole-server view from the client's remote operations.
#include "komari/snapshot.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "base/fingerprint.hpp"
#include "base/saturate.hpp"
#include "komari/client.hpp"
#include "komari/request_json.hpp"
#include "komari/round_trip.hpp"

namespace tarn::komari {

namespace {

void takeText(std::string& into, const std::string& admin) {
  if (!admin.empty()) into = admin;
}
void takeNumber(std::int64_t& into, std::int64_t admin) {
  if (admin != 0) into = admin;
}
void takeTime(NullTime& into, const NullTime& admin) {
  if (admin.valid) into = admin;
}

// Lets each admin field that carries a value overwrite the node's own.
void mergeInto(Node& out, const Node& admin) {
  takeText(out.Token, admin.Token);
  takeText(out.Name, admin.Name);
  takeText(out.CPUName, admin.CPUName);
  takeText(out.Virtualization, admin.Virtualization);
  takeText(out.Arch, admin.Arch);
  takeText(out.OS, admin.OS);
  takeText(out.KernelVersion, admin.KernelVersion);
  takeText(out.GPUName, admin.GPUName);
  takeText(out.IPv4, admin.IPv4);
  takeText(out.IPv6, admin.IPv6);
  takeText(out.Region, admin.Region);
  takeText(out.Remark, admin.Remark);
  takeText(out.PublicRemark, admin.PublicRemark);
  takeText(out.Version, admin.Version);
  takeText(out.Currency, admin.Currency);
  takeText(out.Group, admin.Group);
  takeText(out.Tags, admin.Tags);
  takeText(out.TrafficLimitType, admin.TrafficLimitType);
  takeNumber(out.CPUCores, admin.CPUCores);
  takeNumber(out.CPUPhysicalCores, admin.CPUPhysicalCores);
  takeNumber(out.MemTotal, admin.MemTotal);
  takeNumber(out.SwapTotal, admin.SwapTotal);
  takeNumber(out.DiskTotal, admin.DiskTotal);
  takeNumber(out.Weight, admin.Weight);
  takeNumber(out.BillingCycle, admin.BillingCycle);
  takeNumber(out.TrafficLimit, admin.TrafficLimit);
  if (admin.Price != 0.0) out.Price = admin.Price;
  // The admin list can set these flags but never clear them.
  if (admin.AutoRenewal) out.AutoRenewal = true;
  if (admin.Hidden) out.Hidden = true;
  takeTime(out.ExpiredAt, admin.ExpiredAt);
  takeTime(out.CreatedAt, admin.CreatedAt);
  takeTime(out.UpdatedAt, admin.UpdatedAt);
}

}  // namespace

Node mergeNode(const Node& pub, const Node& admin) {
  Node out = pub;
  mergeInto(out, admin);
  return out;
}

void mergeNodeDetails(NodeMap& nodes, const NodeMap& admin) {
  for (const auto& [uuid, adminNode] : admin) {
    auto it = nodes.find(uuid);
    if (it == nodes.end()) {
      nodes.emplace(uuid, adminNode);
    } else {
      mergeInto(it->second, adminNode);  // same as mergeNode, without the copies
    }
  }
}

namespace {

// Sorting pointers and copying each node once is much cheaper than moving
// whole records around during the sort.
std::vector<const Node*> orderedVisible(const NodeMap& nodes) {
  std::vector<const Node*> visible;
  visible.reserve(nodes.size());
  for (const auto& [uuid, node] : nodes) {
    if (!node.Hidden) visible.push_back(&node);
  }
  std::stable_sort(visible.begin(), visible.end(), [](const Node* a, const Node* b) {
    if (a->Weight != b->Weight) return a->Weight < b->Weight;
    return a->Name < b->Name;  // byte order: std::string compares as unsigned char
  });
  return visible;
}

}  // namespace

std::vector<Node> visibleInOrder(const NodeMap& nodes) {
  std::vector<Node> out;
  const auto visible = orderedVisible(nodes);
  out.reserve(visible.size());
  for (const Node* n : visible) out.push_back(*n);
  return out;
}

Snapshot NewSnapshot(std::string sourceURL, const NodeMap& nodes, StatusMap status,
                     PublicInfo pub) {
  return assembleSnapshot(std::move(sourceURL), visibleInOrder(nodes), std::move(status),
                          std::move(pub));
}

Snapshot assembleSnapshot(std::string sourceURL, NodeList visible, StatusMap status,
                          PublicInfo pub) {
  Snapshot snap;
  snap.Nodes = std::move(visible);
  snap.Total = static_cast<std::int64_t>(snap.Nodes.size());
  snap.FetchedAt = base::now();
  snap.SourceURL = std::move(sourceURL);
  snap.Public = std::move(pub);
  snap.Status = std::move(status);

  std::set<std::string> regions;
  for (const Node& node : snap.Nodes) {
    auto it = snap.Status.find(node.UUID);
    if (it == snap.Status.end()) continue;
    const komari::Status& st = it->second;
    // Server numbers can be anything up to INT64_MAX: the sums saturate.
    // The traffic counters are cumulative and count for every server; a
    // server that went down keeps the rates of its last report, which are
    // not current, so only online servers add to the speed.
    snap.TotalUp = base::addSat(snap.TotalUp, st.NetTotalUp);
    snap.TotalDown = base::addSat(snap.TotalDown, st.NetTotalDown);
    if (!st.Online) continue;
    ++snap.Online;
    if (!node.Region.empty()) regions.insert(node.Region);
    snap.SpeedUp = base::addSat(snap.SpeedUp, st.NetOut);
    snap.SpeedDown = base::addSat(snap.SpeedDown, st.NetIn);
  }
  snap.RegionList.assign(regions.begin(), regions.end());
  return snap;
}

namespace {

constexpr std::string_view kPublicInfo = "common:getPublicInfo";
constexpr std::string_view kNodes = "common:getNodes";
constexpr std::string_view kAdmin = "admin:listClients";
constexpr std::string_view kStatus = "common:getNodesLatestStatus";
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// The calls of one refresh and where each stands in its round trip.
struct Plan {
  std::vector<BatchCall> calls;
  std::size_t publicInfo = kAbsent, nodes = kAbsent, admin = kAbsent, status = kAbsent,
              version = kAbsent, rpcVersion = kAbsent, me = kAbsent, methods = kAbsent;

  std::size_t add(std::string_view method, std::string params = "{}") {
    calls.push_back(BatchCall{method, std::move(params)});
    return calls.size() - 1;
  }
};

// Takes and decodes reply `i` into `out`; a failure leaves `out` as it was
// found, zero.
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

// The visible nodes from the node list and, with a key, the admin list,
// taken over from `cache` when both replies are the ones it was built from.
// Only a failing node list fails; a failing admin list lands in `detailErr`.
base::Result<NodeList> readNodeLists(RoundTrip& round, const Plan& plan, NodeCache& cache,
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
  NodeList visible = visibleInOrder(nodes);
  // Nodes without their admin details are not kept: the next refresh
  // whose admin list answers builds them whole.
  if (!detailErr) cache.keep(source, visible);
  return visible;
}

}  // namespace

base::Result<komari::Snapshot> Client::Snapshot(const base::Context& ctx) const {
  NodeCache once;  // nothing to take over, nothing kept past this call
  return Snapshot(ctx, once);
}

base::Result<komari::Snapshot> Client::Snapshot(const base::Context& ctx,
                                                NodeCache& cache) const {
  Plan plan;
  plan.publicInfo = plan.add(kPublicInfo);
  plan.nodes = plan.add(kNodes);
  if (HasAPIKey()) plan.admin = plan.add(kAdmin);
  plan.status = plan.add(kStatus);
  plan.version = plan.add("common:getVersion");
  plan.rpcVersion = plan.add("rpc.version", "null");
  plan.me = plan.add("common:getMe");
  plan.methods = plan.add("rpc.methods", ParamsObject().add("internal", false).json());
  RoundTrip round(*this, ctx, std::move(plan.calls));

  std::optional<base::Error> publicErr;
  PublicInfo pub;
  if (!takeInto(round, plan.publicInfo, pub)) {
    // Older servers and private sites still answer the public endpoint.
    if (auto got = PublicEndpoint(ctx)) {
      pub = std::move(*got);
    } else {
      publicErr = std::move(got.error());
    }
  }

  std::optional<base::Error> detailErr;
  auto visible = readNodeLists(round, plan, cache, detailErr);
  if (!visible) return base::fail(std::move(visible.error()));
  // The replies are not needed past this point; a big fleet's are megabytes.
  round.drop(plan.nodes);
  if (plan.admin != kAbsent) round.drop(plan.admin);

  StatusMap status;
  if (auto st = takeInto(round, plan.status, status); !st) return base::fail(std::move(st.error()));
  fillTrafficTotals(status);

  komari::Snapshot snap =
      assembleSnapshot(DisplayURL(), std::move(*visible), std::move(status), std::move(pub));
  // The servers' states are as of the status reply.
  snap.FetchedAt = round.receivedAt(plan.status);
  snap.LastErr = std::move(publicErr);
  snap.NodeDetailErr = std::move(detailErr);

  // What follows only adds detail; a failure leaves its field empty.
  (void)takeInto(round, plan.version, snap.Version);
  (void)takeInto(round, plan.rpcVersion, snap.RPCVersion);
  (void)takeInto(round, plan.me, snap.Me);
  (void)takeInto(round, plan.methods, snap.Methods);
  return snap;
}

}  // namespace tarn::komari
