#include "tarn/json_report.hpp"

#include <fmt/core.h>

#include <string_view>

#include "base/json_writer.hpp"
#include "komari/figures.hpp"
#include "komari/timestamp.hpp"

namespace tarn::cli {
namespace {

void splitTags(base::JSONWriter& w, std::string_view tags) {
  w.beginArray();
  while (!tags.empty()) {
    const auto semi = tags.find(';');
    const std::string_view tag = tags.substr(0, semi);
    if (!tag.empty()) w.text(tag);
    if (semi == std::string_view::npos) break;
    tags.remove_prefix(semi + 1);
  }
  w.endArray();
}

void usage(base::JSONWriter& w, std::string_view name, std::int64_t used, std::int64_t total) {
  w.key(name).beginObject().key("used").integer(used).key("total").integer(total).endObject();
}

void writeNode(base::JSONWriter& w, const komari::Node& node, const komari::Status& st) {
  w.beginObject();
  w.key("uuid").text(node.UUID);
  w.key("name").text(node.Name);
  w.key("region").text(node.Region);
  w.key("group").text(node.Group);
  w.key("tags");
  splitTags(w, node.Tags);
  w.key("os").text(node.OS);
  w.key("arch").text(node.Arch);
  w.key("online").boolean(st.Online);
  w.key("cpu").number(st.CPU);
  // The live totals win; a node without a report keeps its recorded sizes,
  // as the summary's percentages do.
  usage(w, "ram", st.RAM, st.RAMTotal != 0 ? st.RAMTotal : node.MemTotal);
  usage(w, "swap", st.Swap, st.SwapTotal != 0 ? st.SwapTotal : node.SwapTotal);
  usage(w, "disk", st.Disk, st.DiskTotal != 0 ? st.DiskTotal : node.DiskTotal);
  w.key("load").beginArray().number(st.Load).number(st.Load5).number(st.Load15).endArray();
  w.key("net").beginObject();
  w.key("in").integer(st.NetIn).key("out").integer(st.NetOut);
  w.key("total_up").integer(st.NetTotalUp).key("total_down").integer(st.NetTotalDown);
  w.endObject();
  w.key("uptime").integer(st.Uptime);
  w.key("process").integer(st.Process);
  w.key("connections").beginObject();
  // The agent counts TCP and UDP together.
  w.key("tcp");
  if (const auto tcp = komari::tcpConnections(st)) {
    w.integer(*tcp);
  } else {
    w.null();
  }
  w.key("udp").integer(st.ConnectionsUDP);
  w.endObject();
  w.key("expires_at");
  if (node.ExpiredAt.valid) {
    w.text(rfc3339(node.ExpiredAt.time));
  } else {
    w.null();
  }
  w.key("price").number(node.Price);
  w.key("currency").text(node.Currency);
  if (!node.IPv4.empty()) w.key("ipv4").text(node.IPv4);
  if (!node.IPv6.empty()) w.key("ipv6").text(node.IPv6);
  w.endObject();
}

}  // namespace

std::string rfc3339UTCNanos(base::Time t) {
  const base::Civil c = base::civil(t, 0);
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:09d}Z", c.year, c.month, c.day,
                     c.hour, c.minute, c.second, c.nanosecond);
}

std::string rfc3339(const base::Timestamp& ts) { return komari::formatTimestamp(ts); }

std::string jsonReport(const komari::Snapshot& snap) {
  base::JSONWriter w;
  w.beginObject();
  w.key("site").text(snap.Public.SiteName);
  w.key("url").text(snap.SourceURL);
  w.key("version").text(snap.Version.Version);
  w.key("hash").text(snap.Version.Hash);
  w.key("rpc").text(snap.RPCVersion);
  w.key("auth").text(snap.Me.LoggedIn ? std::string_view(snap.Me.Username) : "guest");
  w.key("fetched_at").text(rfc3339UTCNanos(snap.FetchedAt));
  w.key("online").integer(snap.Online);
  w.key("total").integer(snap.Total);
  w.key("regions").beginArray();
  for (const std::string& region : snap.RegionList) w.text(region);
  w.endArray();
  w.key("traffic").beginObject();
  w.key("up").integer(snap.TotalUp).key("down").integer(snap.TotalDown);
  w.key("speed_up").integer(snap.SpeedUp).key("speed_down").integer(snap.SpeedDown);
  w.endObject();
  w.key("nodes").beginArray();
  const komari::Status noReport{};
  for (const komari::Node& node : snap.Nodes) {
    const auto it = snap.Status.find(node.UUID);
    writeNode(w, node, it == snap.Status.end() ? noReport : it->second);
  }
  w.endArray();
  w.endObject();
  std::string out = w.str();
  out.push_back('\n');
  return out;
}

}  // namespace tarn::cli
