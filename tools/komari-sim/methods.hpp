// Result objects of the node, status and record methods.
#pragma once

#include <cstdint>
#include <string>

#include "json_writer.hpp"
#include "rpc.hpp"

namespace komari_sim {

/// Returns true when the node exists for now (see Shape::listedNodes) and the
/// caller may see it (guests do not see hidden ones).
inline bool visibleTo(const Node& node, const CallContext& ctx) {
  if (ctx.shape.listedNodes >= 0 && node.index >= ctx.shape.listedNodes) return false;
  return ctx.admin || !node.hidden;
}

/// common:getNodes (`asList` false: object keyed by uuid) and
/// admin:listClients (`asList` true: a list of full node objects).
std::string nodesResult(const CallContext& ctx, bool asList);

/// common:getNodesLatestStatus: every visible node that has reported.
std::string latestStatusResult(const CallContext& ctx);

/// common:getNodeRecentStatus for `node` (nullptr: unknown uuid).
std::string recentStatusResult(const CallContext& ctx, const Node* node);

/// The parameters of a records request after defaults are applied.
struct RecordsQuery {
  std::string uuid;              // empty: every visible node
  std::int64_t hours = 1;        // already at least 1
  std::int64_t maxCount = 4000;  // -1: unlimited
  std::int64_t taskId = 0;       // ping only; 0 or -1: every task
};

/// common:getRecords with type "load".
std::string loadRecordsResult(const CallContext& ctx, const RecordsQuery& q);

/// common:getRecords with type "ping".
std::string pingRecordsResult(const CallContext& ctx, const RecordsQuery& q);

/// The parameters of public:getPingMetricStats after defaults are applied.
struct PingStatsQuery {
  double hours = 4;  // the window, up to now
  std::string uuid;  // empty: every visible node
};

/// public:getPingMetricStats: the figures of each node and task over the
/// window, sorted by node, then task.
std::string pingMetricStatsResult(const CallContext& ctx, const PingStatsQuery& q);

/// Writes one status object; `kind` chooses the members of a latest status,
/// a recent-status record or a load record. `bucketSeconds` sizes the
/// traffic_up/traffic_down members of load records.
enum class StatusKind { Latest, Recent, Load };
void writeStatus(JsonWriter& w, const CallContext& ctx, const Node& node, const Sample& s,
                 StatusKind kind, std::int64_t bucketSeconds = 0);

/// Picks k of n indices evenly: round(i*(n-1)/(k-1)) for i in [0, k).
/// Returns all indices when k < 0 or k >= n.
std::vector<size_t> thinIndices(size_t n, std::int64_t k);

}  // namespace komari_sim
