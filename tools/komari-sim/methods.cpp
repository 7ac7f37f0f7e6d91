/*
 * Builds the JSON results for node lists, latest status and recent status. The public functions
 * take a CallContext, drop nodes that visibleTo refuses, and stream the rest through a JsonWriter
 * using the object writers below. Node records are fixed and go through the fleet's reply cache,
 * while status figures are sampled for an instant derived from ctx.nowNanos. thinIndices stands
 * apart from the JSON work and only picks evenly spaced positions.
 */
#include "methods.hpp"

#include <cmath>

#include "times.hpp"

namespace komari_sim {
namespace {

// Nanoseconds in one second, the spacing of recent-status records.
constexpr std::int64_t kNanos = 1'000'000'000LL;

// Zero stands for "no time" and becomes null instead of a 1970 date. The member itself is still
// written.
void timeMember(JsonWriter& w, const CallContext& ctx, std::string_view name,
                std::int64_t unixSeconds) {
  w.key(name);
  if (unixSeconds == 0) {
    w.null();
  } else {
    w.value(formatTimeAt(unixSeconds, 0, ctx.shape.timeFormat));
  }
}

// Writes one node record. Token, addresses, remark and version appear for admins only, so a new
// private field needs the same guard. Whatever this reads from ctx must also be part of the cache
// key in nodesResult.
void writeNode(JsonWriter& w, const CallContext& ctx, const Node& n) {
  const bool full = ctx.admin;
  w.beginObject();
  w.member("uuid", n.uuid);
  if (full) w.member("token", n.token);
  w.member("name", n.name);
  w.member("cpu_name", n.cpuName);
  w.member("virtualization", n.virtualization);
  w.member("arch", n.arch);
  w.member("cpu_cores", n.cpuCores);
  w.member("cpu_physical_cores", n.cpuPhysicalCores);
  w.member("os", n.os);
  w.member("kernel_version", n.kernelVersion);
  w.member("gpu_name", n.gpuName);
  if (full) {
    w.member("ipv4", n.ipv4);
    w.member("ipv6", n.ipv6);
  }
  w.member("region", n.region);
  if (full) w.member("remark", n.remark);
  // Admins get this member even when it is empty; guests get it only when there is text.
  if (full || !n.publicRemark.empty()) w.member("public_remark", n.publicRemark);
  w.member("mem_total", n.memTotal);
  w.member("swap_total", n.swapTotal);
  w.member("disk_total", n.diskTotal);
  if (full) w.member("version", n.version);
  w.member("weight", n.weight);
  w.member("price", n.price);
  w.member("billing_cycle", n.billingCycle);
  // Booleans need memberBool: member would choose value(int) for a bool and write 1 or 0.
  w.memberBool("auto_renewal", n.autoRenewal);
  w.member("currency", n.currency);
  // The year-one date is a literal, so it looks the same under each time format and takes
  // precedence over expiredAt.
  if (n.expiryYearOne) {
    w.member("expired_at", "0001-01-01T00:00:00Z");
  } else {
    timeMember(w, ctx, "expired_at", n.expiredAt);
  }
  w.member("group", n.group);
  w.member("tags", n.tags);
  w.memberBool("hidden", n.hidden);
  w.member("traffic_limit", n.trafficLimit);
  w.member("traffic_limit_type", n.trafficLimitType);
  timeMember(w, ctx, "created_at", n.createdAt);
  timeMember(w, ctx, "updated_at", n.updatedAt);
  w.endObject();
}

// Writes an object keyed by task id, as JSON member names must be strings. A node without tasks
// gets an empty object.
void writePing(JsonWriter& w, const CallContext& ctx, const Node& n) {
  w.key("ping").beginObject();
  for (int id : n.tasks) {
    const PingTaskDef* task = findPingTask(id);
    // An id without a definition is left out, not written as null.
    if (task == nullptr) continue;
    const PingSummary p = ctx.fleet.pingSummary(n, *task, ctx.nowNanos);
    w.key(std::to_string(id)).beginObject();
    w.member("name", task->name);
    w.member("latest", p.latest);
    w.member("avg", p.avg);
    w.member("tail", p.tail);
    w.member("loss", p.loss);
    w.member("min", p.min);
    w.member("max", p.max);
    w.endObject();
  }
  w.endObject();
}

}  // namespace

// Writes the members common to the three kinds and adds some by kind: Latest gains load5, load15,
// online, uptime and ping, Load gains the traffic members, and Recent gains nothing.
void writeStatus(JsonWriter& w, const CallContext& ctx, const Node& n, const Sample& s,
                 StatusKind kind, std::int64_t bucketSeconds) {
  w.beginObject();
  w.member("client", n.uuid);
  w.member("time", formatTime(s.timeNanos, ctx.shape.timeFormat));
  w.member("cpu", s.cpu);
  w.member("gpu", s.gpu);
  w.member("ram", s.ram);
  w.member("ram_total", s.ramTotal);
  w.member("swap", s.swap);
  w.member("swap_total", s.swapTotal);
  w.member("load", s.load);
  if (kind == StatusKind::Latest) {
    w.member("load5", s.load5);
    w.member("load15", s.load15);
  }
  w.member("temp", s.temp);
  w.member("disk", s.disk);
  w.member("disk_total", s.diskTotal);
  w.member("net_in", s.netIn);
  w.member("net_out", s.netOut);
  // Only the member names depend on the shape; the up total goes with "out" and the down total
  // with "in".
  w.member(ctx.shape.trafficOutIn ? "net_total_out" : "net_total_up", s.netTotalUp);
  w.member(ctx.shape.trafficOutIn ? "net_total_in" : "net_total_down", s.netTotalDown);
  if (kind == StatusKind::Load) {
    // Turns a rate into an amount for the bucket: a netOut of 1000 over 60 seconds gives 60000.
    // Load callers must pass bucketSeconds, since its default of 0 makes both members zero.
    w.member("traffic_up", s.netOut * bucketSeconds);
    w.member("traffic_down", s.netIn * bucketSeconds);
  }
  w.member("process", s.process);
  w.member("connections", s.connections);
  w.member("connections_udp", s.connectionsUdp);
  if (kind == StatusKind::Latest) {
    w.memberBool("online", n.presence == Presence::Online);
    w.member("uptime", s.uptime);
    writePing(w, ctx, n);
  }
  w.endObject();
}

// The key names each input that changes the text: admin, list or object, time format and
// listed-node limit. A further input used by the builder must be added here, or callers would
// share a reply of the wrong shape.
std::string nodesResult(const CallContext& ctx, bool asList) {
  // The node records never change, so each shape is built once.
  const std::string key = std::string("nodes:") + (ctx.admin ? "admin:" : "guest:") +
                          (asList ? "list:" : "object:") +
                          std::to_string(static_cast<int>(ctx.shape.timeFormat)) + ":" +
                          std::to_string(ctx.shape.listedNodes);
  return ctx.fleet.cachedReply(key, [&ctx, asList] {
    const auto& nodes = ctx.fleet.nodes();
    JsonWriter w(nodes.size() * 900 + 16);
    if (asList) {
      w.beginArray();
    } else {
      w.beginObject();
    }
    for (const Node& n : nodes) {
      if (!visibleTo(n, ctx)) continue;
      if (!asList) w.key(n.uuid);
      writeNode(w, ctx, n);
    }
    if (asList) {
      w.endArray();
    } else {
      w.endObject();
    }
    return w.take();
  });
}

// Samples each node at its last report time, not at the current time. Visibility, presence and
// figures are all taken from the node that ctx.seen returns, not from the listed one.
std::string latestStatusResult(const CallContext& ctx) {
  const auto& nodes = ctx.fleet.nodes();
  JsonWriter w(nodes.size() * 800 + 16);
  w.beginObject();
  for (const Node& listed : nodes) {
    const Node& n = ctx.seen(listed);
    if (!visibleTo(n, ctx) || n.presence == Presence::NeverReported) continue;
    const Sample s = ctx.fleet.sample(n, Fleet::lastReportNanos(n, ctx.nowNanos));
    w.key(n.uuid);
    writeStatus(w, ctx, n, s, StatusKind::Latest);
  }
  w.endObject();
  return w.take();
}

// An unknown, invisible or not online node gives the same reply: a count of 0 and an empty list.
std::string recentStatusResult(const CallContext& ctx, const Node* listed) {
  const Node* n = listed != nullptr ? &ctx.seen(*listed) : nullptr;
  // Only a node that is reporting now has reports in the last minute.
  const bool live = n != nullptr && visibleTo(*n, ctx) && n->presence == Presence::Online;
  const int count = live ? 60 : 0;
  JsonWriter w(static_cast<size_t>(count) * 520 + 32);
  w.beginObject();
  w.member("count", count);
  w.key("records").beginArray();
  if (live) {
    const std::int64_t last = Fleet::lastReportNanos(*n, ctx.nowNanos);
    // Counts down so that records run oldest first, from 59 seconds before the last report up to
    // the report itself.
    for (int k = count - 1; k >= 0; --k) {
      writeStatus(w, ctx, *n, ctx.fleet.sample(*n, last - k * kNanos), StatusKind::Recent);
    }
  }
  w.endArray();
  w.endObject();
  return w.take();
}

std::vector<size_t> thinIndices(size_t n, std::int64_t k) {
  std::vector<size_t> out;
  // This also catches n == 0 for every k, so n - 1 below cannot wrap around.
  if (k < 0 || static_cast<std::uint64_t>(k) >= n) {
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = i;
    return out;
  }
  if (k == 0) {
    return out;
  }
  // Handled apart because the step formula would divide by k - 1, which is zero here.
  if (k == 1) {
    out.push_back(n - 1);  // the most recent sample says most
    return out;
  }
  out.reserve(static_cast<size_t>(k));
  // With n = 10 and k = 4 the step is 3, giving 0, 3, 6, 9; with k = 3 it is 4.5, giving 0, 5, 9.
  // As k is below n here, the step exceeds 1 and no index repeats. First and last are both kept.
  const double step = static_cast<double>(n - 1) / static_cast<double>(k - 1);
  for (std::int64_t i = 0; i < k; ++i) {
    out.push_back(static_cast<size_t>(std::llround(static_cast<double>(i) * step)));
  }
  return out;
}

}  // namespace komari_sim
