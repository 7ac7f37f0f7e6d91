// The simulated fleet: static node descriptions built from the seed, and the
// live and historic figures, which are pure functions of seed, node and time
// so that repeated calls (and restarts with the same seed) agree.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace komari_sim {

/// A ping task of the simulated server.
struct PingTaskDef {
  int id;
  const char* name;
  const char* type;
  int interval;  // seconds between probes
  bool defaultOn;
  double lossRate;  // share of lost probes, 0..1
};

/// The three ping tasks: CT and CU on every node, CM (lossy) on even indices.
const std::vector<PingTaskDef>& pingTasks();

/// Whether and how a node reports.
enum class Presence {
  Online,         // reports every second
  Offline,        // reported until `offlineSince`, online false since
  NeverReported,  // no live status at all
};

/// One node: the fields of the node record plus what drives its figures.
struct Node {
  int index = 0;
  std::string uuid, token, name, cpuName, virtualization, arch;
  int cpuCores = 1, cpuPhysicalCores = 1;
  std::string os, kernelVersion, gpuName, ipv4, ipv6, region, remark, publicRemark;
  std::int64_t memTotal = 0, swapTotal = 0, diskTotal = 0;
  std::string version;
  int weight = 0;
  double price = 0;
  int billingCycle = 0;
  bool autoRenewal = false;
  std::string currency;
  std::int64_t expiredAt = 0;  // Unix seconds; 0 means none (null)
  bool expiryYearOne = false;  // expired_at is the zero time, 0001-01-01T00:00:00Z
  std::string group, tags;
  bool hidden = false;
  std::int64_t trafficLimit = 0;
  std::string trafficLimitType;
  std::int64_t createdAt = 0, updatedAt = 0;  // Unix seconds

  Presence presence = Presence::Online;
  std::int64_t offlineSince = 0;  // Unix seconds, for Offline nodes
  std::int64_t bootTime = 0;      // Unix seconds
  double reportPhase = 0;         // fraction of a second at which reports arrive
  double cpuBase = 10, cpuSwing = 5, memBase = 0.4, diskBase = 0.3, tempBase = 0;
  double netRate = 1e5, outRatio = 0.5;  // receive rate in bytes/s, send share
  // Fixture nodes count their traffic from boot at a steady rate instead of
  // monthly: the quota's count grows by quotaRate bytes a second, and the
  // totals sent and received are upShare and downShare of it.
  double quotaRate = 0;
  double upShare = 0, downShare = 0;
  int processBase = 120, connBase = 40;
  double pingBase = 30;    // typical latency, ms
  std::vector<int> tasks;  // ids of the ping tasks the node runs
  std::uint64_t salt = 0;
};

/// One sample of a node's figures at a moment.
struct Sample {
  std::int64_t timeNanos = 0;
  double cpu = 0, gpu = 0, load = 0, load5 = 0, load15 = 0, temp = 0;
  std::int64_t ram = 0, ramTotal = 0, swap = 0, swapTotal = 0, disk = 0, diskTotal = 0;
  std::int64_t netIn = 0, netOut = 0, netTotalUp = 0, netTotalDown = 0;
  int process = 0, connections = 0, connectionsUdp = 0;
  std::int64_t uptime = 0;
};

/// The latest ping figures of one task on one node.
struct PingSummary {
  double latest = -1, avg = 0, tail = 0, loss = 0, min = 0, max = 0;
  bool any = false;
};

/// The whole fleet, read-only after construction.
class Fleet {
 public:
  /// Builds `count` nodes from `seed`, followed by the fixture nodes of
  /// quotas and billing when `fixtures` is set; `startUnix` anchors expiry
  /// dates and offline times.
  Fleet(int count, std::uint64_t seed, std::int64_t startUnix, bool fixtures = false);

  /// Returns all nodes in index order, hidden ones included.
  const std::vector<Node>& nodes() const { return nodes_; }

  /// Returns the node with this uuid, or nullptr.
  const Node* find(std::string_view uuid) const;

  /// Returns true when the node has figures for the instant `unixSeconds`.
  static bool hasDataAt(const Node& node, double unixSeconds);

  /// Returns the time of the node's last report at or before `nowNanos`
  /// (for an offline node the time it went offline).
  static std::int64_t lastReportNanos(const Node& node, std::int64_t nowNanos);

  /// Returns the node's figures at `unixNanos`.
  Sample sample(const Node& node, std::int64_t unixNanos) const;

  /// Returns one probe of `task` on `node`: whole milliseconds, -1 for lost.
  /// Probe `n` is taken at n * task.interval seconds since the epoch.
  int probe(const Node& node, const PingTaskDef& task, std::int64_t n) const;

  /// Returns the reply text stored under `key`, building it with `build` the
  /// first time. For replies that never change, such as the node lists.
  std::string cachedReply(const std::string& key, const std::function<std::string()>& build) const;

  /// Computes the ping summaries of every node once, so that the first status
  /// reply of a large fleet is as quick as the later ones.
  void warmUp(std::int64_t nowNanos) const;

  /// Returns the ping summary of the last 60 probes before `nowNanos`.
  PingSummary pingSummary(const Node& node, const PingTaskDef& task, std::int64_t nowNanos) const;

 private:
  std::vector<Node> nodes_;
  std::unordered_map<std::string_view, size_t> byUuid_;
  std::uint64_t seed_;

  // A summary changes only when a new probe is due, so each (node, task) keeps
  // the last one; this keeps a 10,000-node status reply cheap.
  struct CachedSummary {
    static constexpr std::int64_t kNoProbe = -(1LL << 62);
    std::int64_t lastProbe = kNoProbe;
    std::array<std::int16_t, 60> ring{};  // probe k sits at k % 60
    PingSummary summary;
  };
  mutable std::mutex cacheMu_;
  mutable std::vector<CachedSummary> summaryCache_;  // index: node * 4 + task id

  mutable std::mutex replyMu_;
  mutable std::map<std::string, std::string> replies_;
};

/// Returns the task with this id, or nullptr.
const PingTaskDef* findPingTask(int id);

}  // namespace komari_sim
