#include "tarn/summary.hpp"

#include <fmt/core.h>

#include <cmath>

#include "base/text.hpp"
#include "tarn/output.hpp"
#include "tui/draw/text.hpp"

namespace tarn::cli {
namespace {

// A percentage as %5.1f prints it, including Go's spelling of the values
// that are not numbers.
std::string percentField(double v) {
  if (std::isnan(v)) return base::padLeftCodePoints("NaN", 5);
  if (std::isinf(v)) return base::padLeftCodePoints(v > 0 ? "+Inf" : "-Inf", 5);
  return fmt::format("{:5.1f}", v);
}

double share(std::int64_t used, std::int64_t total) {
  if (total <= 0) return 0;
  return static_cast<double>(used) / static_cast<double>(total) * 100;
}

}  // namespace

std::string summaryText(const komari::Snapshot& snap) {
  using base::cleanControl;
  std::string out;
  const std::string site = snap.Public.SiteName.empty() ? "Komari" : snap.Public.SiteName;
  out += fmt::format("{} ({})\n", cleanControl(site), snap.SourceURL);
  if (!snap.Version.Version.empty()) {
    out += fmt::format("Version: {}  RPC: {}\n", cleanControl(snap.Version.Version),
                       cleanControl(snap.RPCVersion));
  }
  if (snap.Me.LoggedIn) {
    out += fmt::format("Auth: logged in as {}\n", cleanControl(snap.Me.Username));
  } else {
    out += "Auth: guest\n";
  }
  if (snap.NodeDetailErr) {
    out +=
        fmt::format("Node detail: unavailable ({})\n", cleanControl(snap.NodeDetailErr->message));
  }
  out += fmt::format("Online: {}/{}\n", snap.Online, snap.Total);

  const komari::Status offline{};
  for (const komari::Node& node : snap.Nodes) {
    const auto it = snap.Status.find(node.UUID);
    const komari::Status& st = it == snap.Status.end() ? offline : it->second;
    const double ram = share(st.RAM, st.RAMTotal != 0 ? st.RAMTotal : node.MemTotal);
    const double disk = share(st.Disk, st.DiskTotal != 0 ? st.DiskTotal : node.DiskTotal);
    out += fmt::format("- {} {} CPU {}% RAM {}% Disk {}%\n",
                       tui::draw::padColumns(cleanControl(node.Name), 36),
                       base::padRightCodePoints(st.Online ? "online" : "offline", 7),
                       percentField(st.CPU), percentField(ram), percentField(disk));
    if (!node.IPv4.empty() || !node.IPv6.empty()) {
      const std::string ip4 = node.IPv4.empty() ? "-" : cleanControl(node.IPv4);
      const std::string ip6 = node.IPv6.empty() ? "-" : cleanControl(node.IPv6);
      out += fmt::format("  ip4 {} ip6 {}\n", tui::draw::padColumns(ip4, 39), ip6);
    }
  }
  return out;
}

base::Status printSummary(const komari::Snapshot& snap, std::FILE* out) {
  return writeText(out, summaryText(snap));
}

}  // namespace tarn::cli
