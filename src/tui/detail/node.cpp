// The node tab: the static description of one machine, its live load and its
// billing facts.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "tui/detail/node.hpp"
#include "tui/detail/overview.hpp"
#include "tui/draw/format.hpp"
#include "tui/state/record_format.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;
namespace {

// The sign of the price selects the case: positive is an amount with its cycle in days, negative
// means free, and zero means no price is known. A currency of blanks is reduced to nothing, so
// 12.5 with "  " and 365 gives "12.50 / 365d" with no leading gap.
std::string priceText(const Style& style, const komari::Node& node) {
  if (node.Price > 0) {
    return fmt::format("{}{:.2f} / {}d", valueOr(style.text(node.Currency), ""), node.Price,
                       node.BillingCycle);
  }
  if (node.Price < 0) return "free";
  return "-";
}

// The time is read only when valid is set; otherwise a dash stands for the missing date.
std::string nullableDate(const komari::NullTime& t) {
  return t.valid ? shortDate(t.time) : std::string("-");
}

// A remark made of blanks still counts: the server stored something.
bool hasBilling(const komari::Node& node) {
  // Tests for non-zero rather than positive, so a free node with a negative price still gets its
  // Billing card.
  return node.Price != 0 || node.ExpiredAt.valid || !node.PublicRemark.empty() ||
         !node.Remark.empty();
}

}  // namespace

std::vector<DetailSection> nodeInfoSections(const DetailInput& in) {
  const komari::Node& node = in.node;
  const komari::Status& st = in.status;
  const Style& style = in.style;
  // The total reported with the status comes first, and the node's own figure steps in when that
  // is zero. With 2 GiB used, no reported total and 4 GiB on the node, the RAM line shows 50.0%.
  const std::int64_t memTotal = firstNonZero(st.RAMTotal, node.MemTotal);
  const std::int64_t diskTotal = firstNonZero(st.DiskTotal, node.DiskTotal);

  std::vector<DetailSection> out;
  out.reserve(4);
  out.push_back({"System",
                 {" OS      " + valueOr(style.text(node.OS), "-"),
                  " Arch    " + valueOr(style.text(node.Arch), "-"),
                  " Kernel  " + valueOr(style.text(node.KernelVersion), "-"),
                  " Agent   " + valueOr(style.text(node.Version), "-")},
                 {}});
  // Memory here is the node's own figure, so it can differ from the total in the RAM line below,
  // which prefers the status.
  out.push_back({"Hardware",
                 {" CPU     " + valueOr(style.text(node.CPUName), "-"),
                  " Cores   " + coreText(node), " GPU     " + valueOr(style.text(node.GPUName), "-"),
                  " Memory  " + bytesIEC(node.MemTotal)},
                 {}});
  out.push_back({"Live Load",
                 {detailUsageLine(style, " CPU", fmt::format("{:.1f}%", st.CPU), st.CPU),
                  detailUsageLine(style, " RAM", usageCompact(st.RAM, memTotal),
                                  percent(st.RAM, memTotal)),
                  detailUsageLine(style, " Disk", usageCompact(st.Disk, diskTotal),
                                  percent(st.Disk, diskTotal)),
                  fmt::format(" Temp    {:.1f}", st.Temp)},
                 {}});
  if (hasBilling(node)) {
    out.push_back({"Billing",
                   {" Price   " + priceText(style, node),
                    fmt::format(" Renew   {}", node.AutoRenewal),
                    " Expire  " + nullableDate(node.ExpiredAt),
                    " Public  " + valueOr(style.text(node.PublicRemark), "-")},
                   {}});
  }
  return out;
}

}  // namespace tarn::tui::detail
