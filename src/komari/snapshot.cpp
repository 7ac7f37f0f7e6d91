// Assembly of the whole-server view from the replies of a refresh.
#include "komari/snapshot.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "base/saturate.hpp"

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

}  // namespace tarn::komari
