// The overview tab: live health, usage, network and placement of one node.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/text.hpp"
#include "tui/detail/overview.hpp"
#include "tui/draw/format.hpp"
#include "tui/state/record_format.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;

// Shared by the overview and node tabs. Label and number have fixed widths so that the bars line
// up: "Swap" is padded to five columns, and 12.5 gets a leading blank where 100.0 fills all five.
// The bar follows pct alone; value is finished text from the caller and is not checked against it.
std::string detailUsageLine(const Style& style, std::string_view label, std::string_view value,
                            double pct) {
  // The labels are ASCII constants, so a width counted in bytes is the width
  // in code points that the line's format asks for.
  return fmt::format(" {:<5} {:5.1f}% {}  {}", base::trimSpace(label), pct,
                     style.usageBar(10, pct), value);
}

std::vector<DetailSection> overviewSections(const DetailInput& in) {
  const komari::Node& node = in.node;
  const komari::Status& st = in.status;
  const Style& style = in.style;
  // Each total prefers the status and falls back to the node. An absent status therefore still
  // gives a disk line such as "0 B/100 GiB".
  const std::int64_t memTotal = firstNonZero(st.RAMTotal, node.MemTotal);
  const std::int64_t diskTotal = firstNonZero(st.DiskTotal, node.DiskTotal);
  const std::int64_t swapTotal = firstNonZero(st.SwapTotal, node.SwapTotal);

  std::vector<DetailSection> out;
  out.reserve(5);
  out.push_back({"Health",
                 {" Status  " + style.coloredStatus(st.Online), " Seen    " + timeText(st.Time),
                  " Uptime  " + durationCompact(st.Uptime),
                  fmt::format(" Load    {:.2f} {:.2f} {:.2f}", st.Load, st.Load5, st.Load15)},
                 {}});
  out.push_back({"Resources",
                 {detailUsageLine(style, " CPU", fmt::format("{:.1f}%", st.CPU), st.CPU),
                  detailUsageLine(style, " RAM", usageCompact(st.RAM, memTotal),
                                  percent(st.RAM, memTotal)),
                  detailUsageLine(style, " Disk", usageCompact(st.Disk, diskTotal),
                                  percent(st.Disk, diskTotal)),
                  detailUsageLine(style, " Swap", usageCompact(st.Swap, swapTotal),
                                  percent(st.Swap, swapTotal))},
                 {}});
  // Outgoing traffic is up and incoming is down, for the current speed and the totals alike. The
  // second line of each pair has blanks in place of a label, so the arrows stay in one column.
  out.push_back({"Network",
                 {fmt::format(" Now     {} {}", style.up(), speedIEC(st.NetOut)),
                  fmt::format("         {} {}", style.down(), speedIEC(st.NetIn)),
                  fmt::format(" Total   {} {}", style.up(), bytesIEC(st.NetTotalUp)),
                  fmt::format("         {} {}", style.down(), bytesIEC(st.NetTotalDown))},
                 {}});
  out.push_back({"Placement",
                 {" Region  " + valueOr(style.text(node.Region), "-"),
                  " Group   " + valueOr(style.text(node.Group), "-"),
                  " Tags    " + valueOr(style.text(node.Tags), "-"),
                  " OS      " + valueOr(style.text(node.OS), "-")},
                 {}});
  // Zero and negative limits mean no limit and add no card, so the share below is worked out only
  // for a positive one.
  if (node.TrafficLimit > 0) {
    // The limit type decides which traffic counts. With 10 GiB up, 15 GiB down and a limit of 100
    // GiB, "sum" gives 25% and "max" gives 15%.
    const double used =
        trafficPercent(st.NetTotalUp, st.NetTotalDown, node.TrafficLimit, node.TrafficLimitType);
    out.push_back({"Traffic Limit",
                   {detailUsageLine(style, " Used", fmt::format("{:.1f}%", used), used),
                    " Limit   " + bytesIEC(node.TrafficLimit),
                    " Type    " + valueOr(style.text(node.TrafficLimitType), "-")},
                   {}});
  }
  return out;
}

}  // namespace tarn::tui::detail
