// The four chrome lines above the detail grid: identity, metric strip, tab bar
// and window bar.

#include "tui/detail/chrome.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/text.hpp"
#include "tui/draw/format.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;
namespace {

std::string shortTimeFromNull(const komari::NullTime& t) {
  return t.valid ? shortTime(t.time) : std::string("-");
}

}  // namespace

std::string detailIdentityLine(const Style& style, int width, const komari::Node& node,
                               const komari::Status& status, Marquee marquee) {
  const std::string line =
      fmt::format(" {}  {}  {}  region {}  seen {}", style.text(node.Name),
                  style.statusPill(status.Online), durationCompact(status.Uptime),
                  valueOr(style.text(node.Region), "-"), shortTimeFromNull(status.Time));
  return style.bold(fitLine(line, width, marquee));
}

std::string detailMetricStrip(const Style& style, int width, const komari::Node& node,
                              const komari::Status& status, Marquee marquee) {
  const int bar = width >= 100 ? 12 : width >= 80 ? 8 : 6;
  const double ram = percent(status.RAM, firstNonZero(status.RAMTotal, node.MemTotal));
  const double disk = percent(status.Disk, firstNonZero(status.DiskTotal, node.DiskTotal));
  std::string line = fmt::format(" CPU {:5.1f}% {}", status.CPU, style.usageBar(bar, status.CPU));
  line += fmt::format("   RAM {:5.1f}% {}", ram, style.usageBar(bar, ram));
  line += fmt::format("   DSK {:5.1f}% {}", disk, style.usageBar(bar, disk));
  if (width >= 104) {
    line += fmt::format("   NET {} {} {} {}", style.up(), speedIEC(status.NetOut), style.down(),
                        speedIEC(status.NetIn));
  }
  return fitLine(line, width, marquee);
}

std::string detailTabLine(const Style& style, int width, int tab, Marquee marquee) {
  std::string line;
  for (std::size_t i = 0; i < detailTabs.size(); ++i) {
    if (i > 0) line += ' ';
    const std::string label = fmt::format(" {} {} ", i + 1, detailTabs[i]);
    if (static_cast<int>(i) == tab) {
      line += style.NoColor ? "[" + std::string(base::trimSpace(label)) + "]"
                            : style.inverse(label);
    } else {
      line += style.dim(label);
    }
  }
  return fitLine(line, width, marquee);
}

int detailTabAt(int column) {
  int start = 0;
  for (std::size_t i = 0; i < detailTabs.size(); ++i) {
    // " N name " (or "[N name]" when selected without colour) and one blank.
    const int width = static_cast<int>(detailTabs[i].size()) + 4;
    if (column >= start && column < start + width) return static_cast<int>(i);
    start += width + 1;
  }
  return -1;
}

std::string detailWindowLine(const Style& style, int width, int window, Marquee marquee) {
  std::string line = style.dim(" window ");
  for (std::size_t i = 0; i < detailWindows.size(); ++i) {
    line += ' ';
    const std::string_view name = detailWindows[i].name;
    if (static_cast<int>(i) == window) {
      line += style.NoColor ? fmt::format("[{}]", name) : style.cyan(fmt::format(" {} ", name));
    } else {
      line += style.dim(fmt::format(" {} ", name));
    }
  }
  return fitLine(line, width, marquee);
}

std::vector<std::string> detailChromeLines(const App& app, int width, const komari::Node& node,
                                           const komari::Status& status) {
  return {detailIdentityLine(app.style, width, node, status, app.marquee),
          detailMetricStrip(app.style, width, node, status, app.marquee),
          detailTabLine(app.style, width, app.tab, app.marquee),
          detailWindowLine(app.style, width, app.window, app.marquee)};
}

}  // namespace tarn::tui::detail
