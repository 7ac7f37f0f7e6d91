// The meta tab: who the node is, what the Komari server says about itself,
// the site settings, the detail cache and the RPC method list.

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "tui/detail/meta.hpp"
#include "tui/draw/format.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;

// The order of the checks matters. A text that is present wins whatever else failed; a missing key
// is named before a failed detail request, since the key is what the user has to supply first. The
// dash is left for a field that is empty although neither reason applies. Blanks count as empty.
std::string nodeMetaValue(const DetailInput& in, std::string_view field) {
  if (!base::trimSpace(field).empty()) return in.style.text(field);
  if (!in.hasAPIKey) return "api-key required";
  if (in.snapshot.NodeDetailErr) return "detail unavailable";
  return "-";
}

std::vector<DetailSection> metaSections(const DetailInput& in) {
  const komari::Node& node = in.node;
  const komari::Snapshot& snap = in.snapshot;
  const Style& style = in.style;
  const komari::PublicInfo& pub = snap.Public;

  std::vector<DetailSection> out;
  // Four fixed sections and the optional method list.
  out.reserve(5);
  out.push_back({"Identity",
                 {" UUID    " + valueOr(style.text(node.UUID), "-"),
                  // A name of blanks is shown as it is: the operator typed it.
                  " Name    " + style.text(node.Name), " IPv4    " + nodeMetaValue(in, node.IPv4),
                  " IPv6    " + nodeMetaValue(in, node.IPv6)},
                 {}});
  out.push_back({"Komari",
                 {" Version " + valueOr(style.text(snap.Version.Version), "-"),
                  " Hash    " + valueOr(style.text(snap.Version.Hash), "-"),
                  " RPC     " + valueOr(style.text(snap.RPCVersion), "-"),
                  " Auth    " + style.text(in.auth)},
                 {}});
  // The provider is shown even when OAuth is off, with a dash when it is blank.
  out.push_back({"Site",
                 {fmt::format(" Private {}", pub.PrivateSite),
                  fmt::format(" Records {}", pub.RecordEnabled),
                  fmt::format(" CORS    {}", pub.CORSOriginCheckEnabled),
                  fmt::format(" OAuth   {} {}", pub.OAuthEnable,
                              valueOr(style.text(pub.OAuthProvider), "-"))},
                 {}});
  // The counts come from the entry handed in with the input, while Online comes from the live
  // status. Window 3, for example, is named "7d".
  out.push_back({"Detail Cache",
                 {fmt::format(" Window  {}", detailWindowAt(in.window).name),
                  fmt::format(" Load    {}", in.entry.Load.Records.size()),
                  fmt::format(" Ping    {}", in.entry.Ping.Records.size()),
                  fmt::format(" Online  {}", in.status.Online)},
                 {}});
  // An empty list adds no section at all, rather than an empty card.
  if (!snap.Methods.empty()) {
    DetailSection methods{"RPC Methods", {}, {}};
    // Caps the list at five lines: six methods give the first five, two give both.
    const std::size_t n = std::min<std::size_t>(snap.Methods.size(), 5);
    methods.Lines.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      methods.Lines.push_back(" " + valueOr(style.text(snap.Methods[i]), "-"));
    }
    out.push_back(std::move(methods));
  }
  return out;
}

}  // namespace tarn::tui::detail
