// The figures of the fleet: live samples, history and ping probes, all pure
// functions of seed, node and time.
#include <algorithm>
#include <array>
#include <cmath>

#include "fleet.hpp"
#include "noise.hpp"
#include "times.hpp"

namespace komari_sim {
namespace {

constexpr std::int64_t kDay = 86400;

}  // namespace

// An offline node still has data up to and including offlineSince; an online one has it for any
// time asked, even before its boot.
bool Fleet::hasDataAt(const Node& node, double unixSeconds) {
  switch (node.presence) {
    case Presence::NeverReported:
      return false;
    case Presence::Offline:
      return unixSeconds <= static_cast<double>(node.offlineSince);
    case Presence::Online:
      return true;
  }
  return false;
}

// Reports fall on a one-second grid shifted by the node's phase, and this picks the last one not
// after now. With a phase of 0.25 s, a now of 10.1 s gives 9.25 s and 10.3 s gives 10.25 s. An
// offline node stays at its final report whatever now is.
std::int64_t Fleet::lastReportNanos(const Node& node, std::int64_t nowNanos) {
  if (node.presence == Presence::Offline) {
    return node.offlineSince * 1'000'000'000LL + static_cast<std::int64_t>(node.reportPhase * 1e9);
  }
  const auto phase = static_cast<std::int64_t>(node.reportPhase * 1e9);
  std::int64_t t = (nowNanos - phase) / 1'000'000'000LL * 1'000'000'000LL + phase;
  return t;
}

// Each figure passes smooth its own second argument, and a new one needs an unused number or it
// will copy another's curve. The last argument is in seconds, like t.
Sample Fleet::sample(const Node& n, std::int64_t unixNanos) const {
  Sample s;
  s.timeNanos = unixNanos;
  const double t = static_cast<double>(unixNanos) / 1e9;
  const std::uint64_t salt = n.salt;
  const double cpu =
      n.cpuBase + n.cpuSwing * (2 * smooth(salt, 1, t, 45) - 1) + 6 * (smooth(salt, 2, t, 4) - 0.5);
  // The lower bound grows with the node's base: a cpuBase of 50 never drops below 10.2. Load is
  // derived from this clamped value, so cpu has to be set first.
  s.cpu = round2(std::clamp(cpu, 0.2 + n.cpuBase * 0.2, 100.0));
  s.gpu = n.gpuName.empty() ? 0 : round2(40 + 55 * smooth(salt, 11, t, 30));
  const double cores = static_cast<double>(n.cpuCores);
  s.load = round2(cores * s.cpu / 100 * (0.7 + 0.6 * smooth(salt, 5, t, 20)));
  s.load5 = round2(cores * n.cpuBase / 100 * (0.8 + 0.4 * smooth(salt, 6, t, 300)));
  s.load15 = round2(cores * n.cpuBase / 100 * (0.85 + 0.3 * smooth(salt, 7, t, 900)));
  s.temp = n.tempBase > 0 ? round2(n.tempBase + 8 * smooth(salt, 12, t, 60)) : 0;
  s.ramTotal = n.memTotal;
  const double mem = std::clamp(
      n.memBase + 0.1 * (smooth(salt, 3, t, 300) - 0.5) + 0.03 * (smooth(salt, 13, t, 8) - 0.5),
      0.02, 0.99);
  s.ram = static_cast<std::int64_t>(static_cast<double>(n.memTotal) * mem);
  s.swapTotal = n.swapTotal;
  s.swap =
      static_cast<std::int64_t>(static_cast<double>(n.swapTotal) * 0.08 * smooth(salt, 4, t, 600));
  s.diskTotal = n.diskTotal;
  s.disk = static_cast<std::int64_t>(
      static_cast<double>(n.diskTotal) *
      std::clamp(n.diskBase + 0.03 * smooth(salt, 14, t, 86400), 0.0, 1.0));
  // At a smooth value of 0.5 the factor is 0.3 + 0.7 = 1, so netRate is the middle rate, the same
  // one the monthly totals below are built on.
  const double in = n.netRate * (0.3 + 1.4 * smooth(salt, 8, t, 15));
  const double out = n.netRate * n.outRatio * (0.3 + 1.4 * smooth(salt, 9, t, 15));
  s.netIn = static_cast<std::int64_t>(in);
  s.netOut = static_cast<std::int64_t>(out);
  // Uptime counts since boot; samples from before the last boot belong to
  // an earlier, 90-day boot cycle. The traffic totals restart every month
  // (as agents set to rotate monthly do), so that they stay comparable with
  // the traffic limits.
  double boot = static_cast<double>(n.bootTime);
  // Ten days before boot gives an uptime of 80 days; more than 90 days before it, the max below
  // holds uptime at 0.
  if (t < boot) {
    boot -= 90.0 * kDay;
  }
  s.uptime = static_cast<std::int64_t>(std::max(0.0, t - boot));
  const double month =
      std::max(0.0, t - static_cast<double>(monthStartUnix(static_cast<std::int64_t>(t))));
  s.netTotalDown = static_cast<std::int64_t>(n.netRate * month);
  s.netTotalUp = static_cast<std::int64_t>(n.netRate * n.outRatio * month);
  // Nodes with a quotaRate replace both monthly totals with ones that grow with uptime instead,
  // split by upShare and downShare.
  if (n.quotaRate > 0) {
    const double counted = n.quotaRate * static_cast<double>(s.uptime);
    s.netTotalUp = static_cast<std::int64_t>(counted * n.upShare);
    s.netTotalDown = static_cast<std::int64_t>(counted * n.downShare);
  }
  s.process = n.processBase + static_cast<int>(20 * smooth(salt, 15, t, 30));
  s.connectionsUdp =
      2 + static_cast<int>(static_cast<double>(n.connBase) * 0.1 * smooth(salt, 16, t, 25));
  // The total includes the UDP connections, so connectionsUdp must be computed first.
  s.connections = n.connBase +
                  static_cast<int>(static_cast<double>(n.connBase) * smooth(salt, 17, t, 12)) +
                  s.connectionsUdp;
  return s;
}

// Returns the latency of probe number n, or -1 when it is lost. The result depends on n and not on
// the time of the call, which is what lets pingSummary keep old results.
int Fleet::probe(const Node& node, const PingTaskDef& task, std::int64_t n) const {
  const std::uint64_t h =
      hash(node.salt, static_cast<std::uint64_t>(task.id), static_cast<std::uint64_t>(n), seed_);
  // Tasks with a loss rate of 5% or more also lose one fixed probe in every 17, so 60 probes in a
  // row contain at least three losses.
  const bool lossy = task.lossRate >= 0.05;
  if (unit(h) < task.lossRate || (lossy && static_cast<std::uint64_t>(n) % 17 == node.salt % 17)) {
    return -1;
  }
  const double t = static_cast<double>(n * task.interval);
  // Task 1 keeps the node's base latency, while task 3 gets 1.3 times it.
  const double taskShift = 1.0 + 0.15 * static_cast<double>(task.id - 1);
  double v = node.pingBase * taskShift *
             (0.9 + 0.25 * smooth(node.salt, 40 + static_cast<std::uint64_t>(task.id), t, 1800));
  v += unit(mix(h)) * node.pingBase * 0.1;
  if (unit(mix(h ^ 0x5)) < 0.03) {
    v += node.pingBase * (1 + 2 * unit(mix(h ^ 0x6)));  // an occasional spike
  }
  // At least 1, so an answered probe is never mistaken for a lost one.
  return std::max(1, static_cast<int>(std::lround(v)));
}

// Fills the summary cache ahead of use; the results are dropped, and task ids that findPingTask
// does not know are skipped.
void Fleet::warmUp(std::int64_t nowNanos) const {
  for (const Node& n : nodes_) {
    for (int id : n.tasks) {
      if (const PingTaskDef* task = findPingTask(id)) pingSummary(n, *task, nowNanos);
    }
  }
}

PingSummary Fleet::pingSummary(const Node& node, const PingTaskDef& task,
                               std::int64_t nowNanos) const {
  constexpr std::int64_t kWindow = 60;
  const std::int64_t now = nowNanos / 1'000'000'000LL;
  // For an offline node the window stops at offlineSince, so its last probe number, and with it
  // the cached summary, no longer changes.
  const std::int64_t end =
      std::min(now, node.presence == Presence::Offline ? node.offlineSince : now);
  const std::int64_t last = end / task.interval;
  // Four slots per node, chosen by the low two bits of the task id. The slot does not record its
  // task, so a node's task ids must differ in those bits.
  const size_t slot = static_cast<size_t>(node.index) * 4 + static_cast<size_t>(task.id & 3);
  // Held until return, because c refers into the shared vector and is updated in place.
  std::lock_guard<std::mutex> lock(cacheMu_);
  if (summaryCache_.size() <= slot) summaryCache_.resize(nodes_.size() * 4);
  CachedSummary& c = summaryCache_[slot];
  if (c.lastProbe == last) return c.summary;
  // Slide the window over the probes that are new since the last call.
  const std::int64_t first =
      (c.lastProbe != CachedSummary::kNoProbe && c.lastProbe < last && last - c.lastProbe < kWindow)
          ? c.lastProbe + 1
          : last - kWindow + 1;
  // With 100 cached, a last of 103 computes only 101 to 103, while 200 refills 141 to 200. A clock
  // that went back also refills the whole window.
  for (std::int64_t k = first; k <= last; ++k) {
    // The double remainder keeps the index in range for negative k: -1 lands on 59.
    c.ring[static_cast<size_t>(((k % kWindow) + kWindow) % kWindow)] =
        static_cast<std::int16_t>(probe(node, task, k));
  }
  c.lastProbe = last;

  PingSummary s;
  std::array<int, kWindow> ok{};
  size_t nOk = 0;
  double sum = 0;
  for (std::int16_t v : c.ring) {
    if (v >= 0) {
      ok[nOk++] = v;
      sum += v;
    }
  }
  s.any = true;
  // 57 answers out of 60 give a loss of 5.
  s.loss = round2(100.0 * static_cast<double>(kWindow - static_cast<std::int64_t>(nOk)) / kWindow);
  // With no answers at all, the latency fields keep their defaults. Otherwise latest can still be
  // -1, when the newest probe was the lost one.
  if (nOk > 0) {
    s.latest = c.ring[static_cast<size_t>(((last % kWindow) + kWindow) % kWindow)];
    s.avg = std::round(sum / static_cast<double>(nOk));
    std::sort(ok.begin(), ok.begin() + static_cast<std::ptrdiff_t>(nOk));
    s.min = ok[0];
    s.max = ok[nOk - 1];
    const double p50 = ok[nOk / 2];
    // With at most 60 answers this index is always the last: 60 * 99 / 100 is 59, so p99 is the
    // slowest answer. A median of 20 and a p99 of 50 give a tail of 1.5.
    const double p99 = ok[std::min(nOk - 1, nOk * 99 / 100)];
    s.tail = p50 > 0 ? round2(p99 / p50 - 1) : 0;
  }
  c.summary = s;
  return s;
}

}  // namespace komari_sim
