// common:getRecords: load history in time buckets and ping probes.
#include <algorithm>
#include <cmath>
#include <map>

#include "methods.hpp"
#include "times.hpp"

namespace komari_sim {
namespace {

// Builds the JSON results for history queries: load samples, single ping probes, and ping figures
// per node and task. Each builder takes a window ending at the call's current time, gets the nodes
// the caller may see from selectNodes, works out the timestamps by arithmetic and asks the fleet
// for the value at each one. The ping builders hand their values to statsOf in time order, with
// negative values standing for lost probes. Times are kept in Unix seconds here and become
// nanoseconds only where they are formatted or sampled.
constexpr std::int64_t kNanos = 1'000'000'000LL;

// Rounds the quotient up for a positive b. Integer division cuts toward zero, which is already
// upward for a negative a: ceilDiv(7, 5) is 2 and ceilDiv(-7, 5) is -1.
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? (a + b - 1) / b : a / b; }

// The nodes a records request covers.
std::vector<const Node*> selectNodes(const CallContext& ctx, const std::string& uuid) {
  std::vector<const Node*> out;
  if (!uuid.empty()) {
    const Node* n = ctx.fleet.find(uuid);
    // An unknown uuid and a hidden node both give an empty selection, so the caller gets a result
    // without records, not an error. The pointer leads into the fleet or into the map of downed
    // copies, so both must outlive the selection.
    if (n != nullptr && visibleTo(*n, ctx)) out.push_back(&ctx.seen(*n));
    return out;
  }
  for (const Node& n : ctx.fleet.nodes()) {
    if (visibleTo(n, ctx)) out.push_back(&ctx.seen(n));
  }
  return out;
}

// A request without a uuid covers the whole fleet; these bound what such a
// request may build, so that a 10,000-node fleet cannot ask for gigabytes.
constexpr std::int64_t kFleetRecordBudget = 200'000;
// Limits the probes generated before thinning, while the record budget limits the rows written
// out.
constexpr std::int64_t kFleetProbeBudget = 2'000'000;

double round2(double x) { return std::round(x * 100) / 100; }

struct Probe {
  std::int64_t time;  // Unix seconds
  int taskId;
  int value;
  const Node* node;
  size_t pos;  // index of the node in the selection
};

// Figures over one series of probes. The total counts lost probes too, and latest stays -1 when
// there is no probe at all.
struct Stats {
  double loss = 0, min = 0, max = 0, avg = 0, p50 = 0, p99 = 0;
  int latest = -1;
  std::int64_t total = 0;
};

// Expects the values in time order, because the latest one is read from the end before sorting.
// For 10, -1, 30, 20 the total is 4, loss 25, avg 20, min 10, max 30, p50 20, p99 30 and latest
// 20.
Stats statsOf(const std::vector<int>& values) {
  Stats s;
  s.total = static_cast<std::int64_t>(values.size());
  if (values.empty()) return s;
  s.latest = values.back();
  std::vector<int> ok;
  ok.reserve(values.size());
  for (int v : values) {
    if (v >= 0) ok.push_back(v);
  }
  s.loss = round2(100.0 * static_cast<double>(values.size() - ok.size()) /
                  static_cast<double>(values.size()));
  // With every probe lost, loss is 100 and the latency figures stay 0; going on would divide by
  // zero and read from an empty vector.
  if (ok.empty()) return s;
  double sum = 0;
  for (int v : ok) sum += v;
  s.avg = round2(sum / static_cast<double>(ok.size()));
  std::sort(ok.begin(), ok.end());
  s.min = ok.front();
  s.max = ok.back();
  // Takes the lower middle value for an even count: four values give index 1.
  s.p50 = ok[(ok.size() - 1) / 2];
  // Nearest rank, counted from one and then shifted to an index: 150 values give ceil(148.5) =
  // 149, so index 148. A single value gives index 0.
  s.p99 = ok[static_cast<size_t>(std::ceil(0.99 * static_cast<double>(ok.size()))) - 1];
  return s;
}

}  // namespace

std::string loadRecordsResult(const CallContext& ctx, const RecordsQuery& q) {
  const std::int64_t now = ctx.nowNanos / kNanos;
  const std::int64_t span = q.hours * 3600;
  // Current servers keep about 500 buckets per window, one a minute at least;
  // older ones (those that answered with a flat list) kept per-minute rows
  // for 4 hours and 15-minute roll-ups beyond.
  const std::int64_t bucket = ctx.shape.loadRecordsList
                                  ? (q.hours <= 4 ? 60 : 900)
                                  : std::max<std::int64_t>(60, ceilDiv(span, 500));
  // For 24 hours the current shape gives ceil(86400 / 500) = 173 seconds a bucket; for one hour
  // the quotient is 8, so the floor of 60 applies.
  const std::int64_t from = now - span;
  const auto nodes = selectNodes(ctx, q.uuid);

  std::int64_t perNode = q.maxCount;
  // A fleet-wide request splits the budget evenly: 10,000 nodes get 20 rows each. A negative
  // maxCount sets no limit of its own, so the share replaces it. The check for an empty selection
  // prevents a division by zero.
  if (q.uuid.empty() && !nodes.empty()) {
    const std::int64_t share =
        std::max<std::int64_t>(1, kFleetRecordBudget / static_cast<std::int64_t>(nodes.size()));
    perNode = perNode < 0 ? share : std::min(perNode, share);
  }

  std::vector<std::vector<std::int64_t>> times(nodes.size());
  size_t total = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    std::vector<std::int64_t> all;
    // Starts at the first multiple of the bucket inside the window, so sample times lie on a fixed
    // grid and do not shift with the moment of the request.
    for (std::int64_t t = ceilDiv(from, bucket) * bucket; t <= now; t += bucket) {
      if (Fleet::hasDataAt(*nodes[i], static_cast<double>(t))) all.push_back(t);
    }
    // The limit applies to each node separately here, unlike in pingRecordsResult, where it covers
    // all probes together.
    for (size_t k : thinIndices(all.size(), perNode)) times[i].push_back(all[k]);
    total += times[i].size();
  }

  JsonWriter w(total * 560 + 128);
  w.beginObject();
  w.member("count", static_cast<std::int64_t>(total));
  w.key("records");
  if (ctx.shape.loadRecordsList) {
    w.beginArray();
  } else {
    w.beginObject();
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Nodes without data are left out entirely, so the keyed form never holds an empty array.
    if (times[i].empty()) continue;
    if (!ctx.shape.loadRecordsList) w.key(nodes[i]->uuid).beginArray();
    for (std::int64_t t : times[i]) {
      writeStatus(w, ctx, *nodes[i], ctx.fleet.sample(*nodes[i], t * kNanos), StatusKind::Load,
                  bucket);
    }
    if (!ctx.shape.loadRecordsList) w.endArray();
  }
  if (ctx.shape.loadRecordsList) {
    w.endArray();
  } else {
    w.endObject();
  }
  // These are the bounds of the window asked for, not the times of the first and last record.
  w.member("from", formatTime(from * kNanos, ctx.shape.timeFormat));
  w.member("to", formatTime(now * kNanos, ctx.shape.timeFormat));
  w.endObject();
  return w.take();
}

std::string pingRecordsResult(const CallContext& ctx, const RecordsQuery& q) {
  const std::int64_t now = ctx.nowNanos / kNanos;
  const bool allTasks = q.taskId == 0 || q.taskId == -1;
  const auto nodes = selectNodes(ctx, q.uuid);
  std::int64_t hours = q.hours;
  if (q.uuid.empty() && !nodes.empty()) {
    // About 150 probes per node and hour (three tasks).
    const std::int64_t fit = kFleetProbeBudget / (150 * static_cast<std::int64_t>(nodes.size()));
    // Shortens the window of a fleet-wide request: 100 nodes give 2,000,000 / 15,000 = 133 hours,
    // so 720 becomes 133. Clamp needs hours to be at least 1, which runCall ensures.
    hours = std::clamp<std::int64_t>(fit, 1, hours);
  }
  const std::int64_t from = now - hours * 3600;

  std::vector<Probe> probes;
  for (size_t pos = 0; pos < nodes.size(); ++pos) {
    const Node* n = nodes[pos];
    if (n->presence == Presence::NeverReported) continue;
    // An offline node has probes only up to the moment it went down. If that lies before the
    // window, the loop below does not run.
    const std::int64_t end =
        n->presence == Presence::Offline ? std::min(now, n->offlineSince) : now;
    for (int id : n->tasks) {
      if (!allTasks && id != q.taskId) continue;
      const PingTaskDef* task = findPingTask(id);
      // Probe k takes place at k times the interval. With an interval of 60 and a window from
      // 1000, k starts at 17, which is second 1020.
      for (std::int64_t k = ceilDiv(from, task->interval); k * task->interval <= end; ++k) {
        probes.push_back({k * task->interval, id, ctx.fleet.probe(*n, *task, k), n, pos});
      }
    }
  }
  // Probes were generated node by node, so this puts them in time order, which statsOf needs for
  // the latest value. Being stable, it keeps nodes in selection order where time and task are
  // equal.
  std::stable_sort(probes.begin(), probes.end(), [](const Probe& a, const Probe& b) {
    if (a.time != b.time) return a.time < b.time;
    return a.taskId < b.taskId;
  });

  // Figures per client and per task are taken before thinning.
  std::vector<std::vector<int>> byNode(nodes.size());
  std::map<int, std::vector<int>> byTask;
  for (const Probe& p : probes) {
    byNode[p.pos].push_back(p.value);
    byTask[p.taskId].push_back(p.value);
  }

  std::int64_t maxCount = q.maxCount;
  if (q.uuid.empty())
    maxCount = maxCount < 0 ? kFleetRecordBudget : std::min(maxCount, kFleetRecordBudget);
  // Thinning picks from the merged list of all nodes and tasks, so the count below can be smaller
  // than the sum of the task totals.
  const auto keep = thinIndices(probes.size(), maxCount);
  JsonWriter w(keep.size() * 120 + 1024);
  w.beginObject();
  w.member("count", static_cast<std::int64_t>(keep.size()));
  if (!probes.empty()) {
    w.key("basic_info").beginArray();
    for (size_t pos = 0; pos < nodes.size(); ++pos) {
      if (byNode[pos].empty()) continue;
      const Stats s = statsOf(byNode[pos]);
      w.beginObject();
      w.member("client", nodes[pos]->uuid);
      w.member("loss", s.loss);
      w.member("min", s.min);
      w.member("max", s.max);
      w.endObject();
    }
    w.endArray();
  }
  w.key("records").beginArray();
  for (size_t k : keep) {
    const Probe& p = probes[k];
    w.beginObject();
    if (p.taskId != 0) w.member("task_id", p.taskId);
    w.member("time", formatTime(p.time * kNanos, ctx.shape.timeFormat));
    w.member("value", p.value);
    if (!p.node->uuid.empty()) w.member("client", p.node->uuid);
    w.endObject();
  }
  w.endArray();
  w.key("tasks").beginArray();
  for (const auto& [id, values] : byTask) {
    const PingTaskDef* task = findPingTask(id);
    const Stats s = statsOf(values);
    w.beginObject();
    w.member("id", task->id);
    w.member("name", task->name);
    w.member("type", task->type);
    w.member("interval", task->interval);
    w.memberBool("default_on", task->defaultOn);
    w.member("loss", s.loss);
    w.member("min", s.min);
    w.member("max", s.max);
    w.member("avg", s.avg);
    w.member("latest", s.latest);
    w.member("total", s.total);
    w.member("p50", s.p50);
    w.member("p99", s.p99);
    // A p50 of 0 would mean dividing by zero, so the ratio is then given as 0.
    w.member("p99_p50_ratio", s.p50 > 0 ? round2(s.p99 / s.p50) : 0.0);
    w.endObject();
  }
  w.endArray();
  w.member("from", formatTime(from * kNanos, ctx.shape.timeFormat));
  w.member("to", formatTime(now * kNanos, ctx.shape.timeFormat));
  w.endObject();
  return w.take();
}

std::string pingMetricStatsResult(const CallContext& ctx, const PingStatsQuery& q) {
  const std::int64_t now = ctx.nowNanos / kNanos;
  // Hours may be a fraction here: 0.5 gives 1800 seconds.
  const auto span = static_cast<std::int64_t>(q.hours * 3600);
  const std::int64_t from = now - span;
  std::vector<const Node*> nodes = selectNodes(ctx, q.uuid);
  // Orders the entries by uuid; only the pointers move, not the fleet's nodes.
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const Node* a, const Node* b) { return a->uuid < b->uuid; });
  JsonWriter w(nodes.size() * 3 * 400 + 256);
  w.beginObject();
  w.member("start", formatTime(from * kNanos, TimeFormat::UtcNanos));
  w.member("end", formatTime(now * kNanos, TimeFormat::UtcNanos));
  // Four hours give ceil(14400 / 500) = 29. The figure is only reported: the statistics below use
  // every probe, without buckets.
  w.member("interval_seconds", static_cast<double>(std::max<std::int64_t>(1, ceilDiv(span, 500))));
  w.key("stats").beginArray();
  std::int64_t count = 0;
  for (const Node* n : nodes) {
    if (n->presence == Presence::NeverReported) continue;
    const std::int64_t end =
        n->presence == Presence::Offline ? std::min(now, n->offlineSince) : now;
    std::vector<int> ids = n->tasks;
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
      const PingTaskDef* task = findPingTask(id);
      if (task == nullptr) continue;
      std::vector<int> values;
      for (std::int64_t k = ceilDiv(from, task->interval); k * task->interval <= end; ++k) {
        values.push_back(ctx.fleet.probe(*n, *task, k));
      }
      // Tasks without probes in the window have no figures to give.
      if (values.empty()) continue;
      const Stats s = statsOf(values);
      // Summed again from the raw values because the average in Stats is already rounded, which
      // would distort the variance.
      std::int64_t valid = 0;
      double sum = 0;
      double squares = 0;
      for (int v : values) {
        if (v < 0) continue;
        ++valid;
        sum += v;
        squares += static_cast<double>(v) * v;
      }
      w.beginObject();
      w.member("entity_id", n->uuid);
      w.member("task_id", std::to_string(id));
      w.member("name", task->name);
      w.member("type", task->type);
      w.member("interval", task->interval);
      w.key("tags").beginObject().endObject();
      w.member("total", s.total);
      w.member("valid", valid);
      w.member("loss", s.loss);
      // Latencies exist only where a probe succeeded.
      if (valid > 0) {
        const double mean = sum / static_cast<double>(valid);
        // Mean of the squares minus the square of the mean: 10 and 30 give 500 - 400 = 100, so a
        // deviation of 10. Rounding can push the difference slightly below zero for equal values,
        // and the floor keeps the square root from giving NaN.
        const double variance =
            std::max(0.0, squares / static_cast<double>(valid) - mean * mean);
        w.member("min", s.min);
        w.member("max", s.max);
        w.member("avg", s.avg);
        // Left out when the last probe was lost, even if earlier ones succeeded.
        if (s.latest >= 0) w.member("latest", static_cast<double>(s.latest));
        w.member("p50", s.p50);
        w.member("p99", s.p99);
        w.member("stddev", round2(std::sqrt(variance)));
      }
      w.member("p99_p50_ratio", s.p50 > 0 ? round2(s.p99 / s.p50) : 0.0);
      w.endObject();
      ++count;
    }
  }
  w.endArray();
  // Counts the entries written, one per node and task, so it is known only after the array is
  // closed.
  w.member("count", count);
  w.endObject();
  return w.take();
}

}  // namespace komari_sim
