// Assembly of the whole-server view from the client's remote operations.
#include "komari/snapshot.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "base/fingerprint.hpp"
#include "base/saturate.hpp"
#include "komari/client.hpp"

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

base::Result<komari::Snapshot> Client::Snapshot(const base::Context& ctx) const {
  NodeCache once;  // nothing to take over, nothing kept past this call
  return Snapshot(ctx, once);
}

base::Result<komari::Snapshot> Client::Snapshot(const base::Context& ctx,
                                                NodeCache& cache) const {
  std::optional<base::Error> publicErr;
  PublicInfo pub;
  if (auto got = GetPublicInfo(ctx)) {
    pub = std::move(*got);
  } else {
    publicErr = std::move(got.error());
  }

  constexpr std::string_view kNodes = "common:getNodes";
  constexpr std::string_view kAdmin = "admin:listClients";
  auto nodesBody = fetchReply(ctx, kNodes);
  if (!nodesBody) return base::fail(std::move(nodesBody.error()));
  NodeSource source{base::fingerprint(*nodesBody), std::nullopt};
  NodeMap nodes;
  // A node list the kept nodes were built from decoded then and decodes
  // the same now: it waits until the admin list tells whether it is needed
  // at all. Any other fails the refresh here, before the next request.
  const bool nodesDeferred = cache.builtFrom(source.nodes);
  const auto decodeNodeList = [&] { return decodeNodes(kNodes, *nodesBody, nodes); };
  if (!nodesDeferred) {
    if (auto st = decodeNodeList(); !st) return base::fail(std::move(st.error()));
    std::string().swap(*nodesBody);
  }

  std::optional<base::Error> detailErr;
  std::optional<std::string> adminBody;
  if (HasAPIKey()) {
    if (auto got = fetchReply(ctx, kAdmin)) {
      source.admin = base::fingerprint(*got);
      adminBody = std::move(*got);
    } else {
      detailErr = std::move(got.error());
    }
  }

  NodeList visible;
  if (auto kept = detailErr ? std::nullopt : cache.find(source)) {
    visible = std::move(*kept);
  } else {
    if (nodesDeferred) {
      if (auto st = decodeNodeList(); !st) return base::fail(std::move(st.error()));
    }
    if (adminBody) {
      NodeMap admin;
      if (auto st = decodeNodes(kAdmin, *adminBody, admin)) {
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
    visible = visibleInOrder(nodes);
    // Nodes without their admin details are not kept: the next refresh
    // whose admin list answers builds them whole.
    if (!detailErr) cache.keep(source, visible);
  }
  // The replies are not needed past this point; a big fleet's are megabytes.
  std::string().swap(*nodesBody);
  adminBody.reset();

  auto status = LatestStatus(ctx);
  if (!status) return base::fail(std::move(status.error()));

  komari::Snapshot snap =
      assembleSnapshot(DisplayURL(), std::move(visible), std::move(*status), std::move(pub));
  snap.LastErr = std::move(publicErr);
  snap.NodeDetailErr = std::move(detailErr);

  // What follows only adds detail; a failure leaves its field empty.
  if (auto v = Version(ctx)) snap.Version = std::move(*v);
  if (auto v = RPCVersion(ctx)) snap.RPCVersion = std::move(*v);
  if (auto me = Me(ctx)) snap.Me = std::move(*me);
  if (auto methods = Methods(ctx, false)) snap.Methods = std::move(*methods);
  return snap;
}

}  // namespace tarn::komari
