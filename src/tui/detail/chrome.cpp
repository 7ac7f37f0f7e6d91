// The four chrome lines above the detail grid: identity, metric strip, tab bar
// and window bar.

#include "tui/detail/chrome.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/text.hpp"
#include "tui/detail/tabs.hpp"
#include "tui/draw/format.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;
namespace {

// A time that is not valid shows as "-", so its unset instant is never printed as a clock time.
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
  // Bold goes on last, around the fitted line, so that cutting or scrolling the text cannot take
  // off the codes at its ends.
  return style.bold(fitLine(line, width, marquee));
}

std::string detailMetricStrip(const Style& style, int width, const komari::Node& node,
                              const komari::Status& status, Marquee marquee) {
  // The labels and numbers of the three meters take 40 columns for values up to 999.9; the bars
  // share what is left, so they shrink with the screen.
  const int bar = width >= 100 ? 12 : width >= 80 ? 8 : 6;
  // The total in the live status comes first, and the node's own record stands in when that is
  // zero: 2 GiB used, no live total and 8 GiB on the node read as 25.0%.
  const double ram = percent(status.RAM, firstNonZero(status.RAMTotal, node.MemTotal));
  const double disk = percent(status.Disk, firstNonZero(status.DiskTotal, node.DiskTotal));
  std::string line = fmt::format(" CPU {:5.1f}% {}", status.CPU, style.usageBar(bar, status.CPU));
  line += fmt::format("   RAM {:5.1f}% {}", ram, style.usageBar(bar, ram));
  line += fmt::format("   DSK {:5.1f}% {}", disk, style.usageBar(bar, disk));
  // Decided before fitting, so a narrower line carries no rates at all rather than a piece of them
  // to cut or scroll.
  if (width >= 104) {
    line += fmt::format("   NET {} {} {} {}", style.up(), speedIEC(status.NetOut), style.down(),
                        speedIEC(status.NetIn));
  }
  return fitLine(line, width, marquee);
}

namespace {

// A bar of labels before it is fitted: the line, its width and the columns
// of each label.
struct Bar {
  std::string line;
  int width = 0;
  // Columns in the unfitted line, in label order; addLabels turns them into the columns on screen.
  std::vector<Span> labels;

  // Takes up columns but records no span, so a separator or caption belongs to no label.
  void gap(std::string_view text) {
    line += text;
    width += displayWidth(text);
  }
  void label(const std::string& styled, int columns) {
    // The span has to be taken before width grows, as it starts where the line ends now. An
    // 8-column label at 0 followed by a one-column gap puts the next label at 9.
    labels.push_back(Span{width, columns});
    line += styled;
    width += columns;
  }
};

// The position of a label in the bar is its tab's index, which the hit map hands on. A `tab`
// outside the table marks none.
Bar tabBar(const Style& style, int tab) {
  Bar bar;
  for (std::size_t i = 0; i < kDetailTabs.size(); ++i) {
    if (i > 0) bar.gap(" ");
    const std::string label = fmt::format(" {} {} ", i + 1, kDetailTabs[i].name);
    // Marked as "[N name]" without colour: as wide as the label.
    if (static_cast<int>(i) == tab) {
      // The brackets take the place of the two spaces around the label, so marking a tab moves
      // neither the labels after it nor their spans.
      bar.label(
          style.NoColor ? "[" + std::string(base::trimSpace(label)) + "]" : style.inverse(label),
          displayWidth(label));
    } else {
      bar.label(style.dim(label), displayWidth(label));
    }
  }
  return bar;
}

Bar windowBar(const Style& style, int window) {
  Bar bar;
  bar.gap(style.dim(" window "));
  for (std::size_t i = 0; i < detailWindows.size(); ++i) {
    bar.gap(" ");
    const std::string_view name = detailWindows[i].name;
    const std::string label = fmt::format(" {} ", name);
    if (static_cast<int>(i) == window) {
      // The width is that of the padded label in both styles, as the brackets replace its spaces.
      bar.label(style.NoColor ? fmt::format("[{}]", name) : style.cyan(label), displayWidth(label));
    } else {
      bar.label(style.dim(label), displayWidth(label));
    }
  }
  return bar;
}

// Records where the labels of `bar`, fitted to `width` on line `row`, show.
void addLabels(HitMap& map, Target target, const Bar& bar, int row, int width, Marquee marquee) {
  for (std::size_t i = 0; i < bar.labels.size(); ++i) {
    // Fitting can hide a label or show it in more than one piece; each piece gets its own box, one
    // line high, with the same index.
    for (const Span& span : shownSpans(bar.width, width, marquee, bar.labels[i])) {
      map.add(target, static_cast<int>(i), draw::Box{span.from, row, span.width, 1});
    }
  }
}

}  // namespace

std::string detailTabLine(const Style& style, int width, int tab, Marquee marquee) {
  return fitLine(tabBar(style, tab).line, width, marquee);
}

std::string detailWindowLine(const Style& style, int width, int window, Marquee marquee) {
  return fitLine(windowBar(style, window).line, width, marquee);
}

Drawn detailChrome(const App& app, int width, const komari::Node& node,
                   const komari::Status& status) {
  // Each bar is built once and serves both its line and its boxes, so the two cannot disagree.
  const Bar tabs = tabBar(app.style, app.tab);
  const Bar windows = windowBar(app.style, app.window);
  Drawn out;
  // The order is fixed: the tab bar must be the line at kTabBarRow (2) and the window bar the one
  // after it, where the boxes below are placed.
  out.lines = {detailIdentityLine(app.style, width, node, status, app.marquee),
               detailMetricStrip(app.style, width, node, status, app.marquee),
               fitLine(tabs.line, width, app.marquee), fitLine(windows.line, width, app.marquee)};
  // Needs the same width and marquee as the fitLine call above, or the boxes would lie beside the
  // labels.
  addLabels(out.map, Target::tab, tabs, kTabBarRow, width, app.marquee);
  addLabels(out.map, Target::window, windows, kTabBarRow + 1, width, app.marquee);
  return out;
}

std::vector<std::string> detailChromeLines(const App& app, int width, const komari::Node& node,
                                           const komari::Status& status) {
  return detailChrome(app, width, node, status).lines;
}

}  // namespace tarn::tui::detail
