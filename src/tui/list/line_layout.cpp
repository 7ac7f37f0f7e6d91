// The table of the list layer. Columns appear as the terminal widens; only
// the rows on screen are formatted.

#include "tui/list/line_layout.hpp"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "tui/draw/format.hpp"
#include "tui/state/record_format.hpp"
#include "tui/list/header.hpp"
#include "tui/state/view.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::list {

using namespace tui::draw;
using namespace tui::state;
namespace {

// Has to equal the number of lines lineTableHeader returns. layoutLine takes it off the height to
// find how many rows fit; if it were too small, the last rows, and perhaps the selected one, would
// be cut from the body.
constexpr int kHeadingLines = 3;

// Minimum body widths at which the optional columns appear.
constexpr int kDiskFrom = 72;
// headerColumns and rowColumns test these limits in the same order and with the same cell widths.
// A change to a column has to be made in both, or headings and values no longer line up.
constexpr int kRegionFrom = 86;
constexpr int kNetFrom = 104;
constexpr int kLoadFrom = 122;
constexpr int kUptimeFrom = 136;
constexpr int kTrafficFrom = 156;
constexpr int kConnFrom = 174;
constexpr int kExpiryFrom = 186;
constexpr int kOSFrom = 202;
// With this last column in, the cells add up to 188 columns, so they fit the 220 with room to
// spare.
constexpr int kTagFrom = 220;

// " %-*s": one leading blank, then `s` padded to `width` code points.
void appendPadded(std::string& out, std::string_view s, int width) {
  out += ' ';
  out += s;
  // Measured in display columns, so a wide character uses up two. Text wider than the cell is not
  // cut here and would push later columns to the right, which is why callers shorten free text
  // first.
  const int used = displayWidth(s);
  if (used < width) out.append(static_cast<std::size_t>(width - used), ' ');
}

// " %6.1f%%": a share in percent in a 7-column cell.
void appendPercent(std::string& out, double value) {
  fmt::format_to(std::back_inserter(out), FMT_COMPILE(" {:6.1f}%"), value);
}

std::string stateCell(const Style& st, bool selected, bool online) {
  if (st.ASCII) return online ? "on" : "off";
  // Where colour cannot tell the states apart (no colour, or the inverted
  // selected row), the glyph does.
  if (selected || st.NoColor) return online ? "●" : "○";
  return online ? st.green("●") : st.red("●");
}

std::string groupAndTags(const Style& st, const komari::Node& node) {
  std::string text;
  if (!base::trimSpace(node.Group).empty()) text += st.text(node.Group);
  // The blank goes in without a test and the trim below removes it again when one side is missing.
  // With neither group nor tags, nothing is left and the cell shows "-".
  text += ' ';
  if (!base::trimSpace(node.Tags).empty()) text += st.text(node.Tags);
  const std::string_view trimmed = base::trimSpace(text);
  return trimmed.empty() ? std::string("-") : std::string(trimmed);
}

// The three leading blanks stand above the " > " marker of the rows. Percent headings are 7
// columns wide after their blank, like the cells appendPercent writes.
std::string headerColumns(int width) {
  std::string out =
      fmt::format("   {:<3} {:<{}} {:>7} {:>7}", "ST", "NODE", lineNameWidth(width), "CPU", "RAM");
  if (width >= kDiskFrom) out += fmt::format(" {:>7}", "DISK");
  if (width >= kRegionFrom) appendPadded(out, "REGION", 10);
  if (width >= kNetFrom) appendPadded(out, "NET", 19);
  if (width >= kLoadFrom) appendPadded(out, "LOAD", 16);
  if (width >= kUptimeFrom) appendPadded(out, "UPTIME", 10);
  if (width >= kTrafficFrom) appendPadded(out, "TRAFFIC", 19);
  if (width >= kConnFrom) out += fmt::format(" {:>5} {:>4}", "CONN", "PROC");
  if (width >= kExpiryFrom) appendPadded(out, "EXP", 8);
  if (width >= kOSFrom) appendPadded(out, "OS", 12);
  if (width >= kTagFrom) appendPadded(out, "TAG", 16);
  return out;
}

std::string rowColumns(const App& app, int width, bool selected, const komari::Node& node,
                       const komari::Status& status) {
  const Style& st = app.style;
  const int nameWidth = lineNameWidth(width);
  std::string out;
  // Room beyond the width, since bytes outnumber columns: "●" alone takes three bytes, and colour
  // adds escape sequences.
  out.reserve(static_cast<std::size_t>(width) + 64);
  out += selected ? " > " : "   ";
  out += padRight(stateCell(st, selected, status.Online), 3);
  appendPadded(out, cleanLine(nodeLabel(app, node), nameWidth), nameWidth);
  appendPercent(out, status.CPU);
  // The total from the status comes first; when it is 0, the total registered for the node is
  // used. The disk cell does the same.
  appendPercent(out, percent(status.RAM, firstNonZero(status.RAMTotal, node.MemTotal)));
  if (width >= kDiskFrom) {
    appendPercent(out, percent(status.Disk, firstNonZero(status.DiskTotal, node.DiskTotal)));
  }
  if (width >= kRegionFrom) {
    appendPadded(out, cleanLine(valueOr(st.text(node.Region), "-"), 10), 10);
  }
  // One buffer serves the three combined cells, so each has to clear it before writing.
  std::string cell;
  if (width >= kNetFrom) {
    cell.clear();
    fmt::format_to(std::back_inserter(cell), FMT_COMPILE("{} {} {} {}"), st.up(),
                   speedIEC(status.NetOut), st.down(), speedIEC(status.NetIn));
    appendPadded(out, cleanLine(cell, 19), 19);
  }
  if (width >= kLoadFrom) {
    cell.clear();
    fmt::format_to(std::back_inserter(cell), FMT_COMPILE("{:.2f} {:.2f} {:.2f}"), status.Load,
                   status.Load5, status.Load15);
    appendPadded(out, cleanLine(cell, 16), 16);
  }
  if (width >= kUptimeFrom) appendPadded(out, durationCompact(status.Uptime), 10);
  if (width >= kTrafficFrom) {
    cell.clear();
    fmt::format_to(std::back_inserter(cell), FMT_COMPILE("{} {} {} {}"), st.up(),
                   bytesIEC(status.NetTotalUp), st.down(), bytesIEC(status.NetTotalDown));
    appendPadded(out, cleanLine(cell, 19), 19);
  }
  if (width >= kConnFrom) {
    // 5 and 4 are minimum widths: a longer number is written in full and shifts the columns after
    // it.
    fmt::format_to(std::back_inserter(out), FMT_COMPILE(" {:5} {:4}"), status.Connections,
                   status.Process);
  }
  if (width >= kExpiryFrom) appendPadded(out, cleanLine(expiryText(node, app.frameTime), 8), 8);
  if (width >= kOSFrom) appendPadded(out, cleanLine(valueOr(st.text(node.OS), "-"), 12), 12);
  if (width >= kTagFrom) appendPadded(out, cleanLine(groupAndTags(st, node), 16), 16);
  return out;
}

}  // namespace

// Below 64 columns the name takes what is left after 34, but at least 12: width 60 gives 26, width
// 40 gives 12 and not 6. From 64 on it is fixed at 24, and from 86, where the region column
// appears, at 28.
int lineNameWidth(int width) {
  if (width < 64) return std::max(width - 34, 12);
  if (width < 86) return 24;
  return 28;
}

std::string lineTableColumns(const App& app, int width, bool row, bool selected,
                             const komari::Node& node, const komari::Status& status) {
  // The heading depends on the width alone; app, node, status and selected matter for rows only.
  return row ? rowColumns(app, width, selected, node, status) : headerColumns(width);
}

std::vector<std::string> lineTableHeader(const App& app, int width) {
  const Style& st = app.style;
  const std::string title =
      "Servers " + st.dim(fmt::format("({} nodes)", shownCount(app)));
  // Each line is fitted first and styled afterwards, so the style covers the padding too.
  return {st.bold(fitLine(title, width, app.marquee)),
          st.dim(fitLine(headerColumns(width), width, app.marquee)),
          st.dim(fitLine(st.separator(std::max(width, 0)), width, app.marquee))};
}

std::string lineTableRow(const App& app, int index, int width, const komari::Node& node) {
  const komari::Status& status = nodeStatus(app, node);
  const bool selected = index == app.selected;
  std::string line = fitLine(rowColumns(app, width, selected, node, status), width, app.marquee);
  // Selection is tested before the offline state, so a selected offline row is inverted and not
  // dimmed; its state cell still tells the two apart.
  if (selected) return app.style.inverse(line);
  if (!status.Online) return app.style.dim(line);
  return line;
}

// Moves the scroll no further than needed to keep the selection on screen. With 20 rows, 5
// visible, scroll 0 and selection 7, it becomes 7 - 5 + 1 = 3, which shows rows 3 to 7.
void adjustScroll(App& app, int visible) {
  const int n = shownCount(app);
  if (app.scroll > app.selected) app.scroll = app.selected;
  if (app.selected >= app.scroll + visible) app.scroll = app.selected - visible + 1;
  if (app.scroll < 0) app.scroll = 0;
  // Keeps the page full after the list shrinks: with 8 rows left and 5 visible, a scroll of 7 goes
  // back to 3. A list shorter than the page gives 0.
  const int last = std::max(n - visible, 0);
  if (app.scroll > last) app.scroll = last;
}

// The step that changes the App: it settles selection and scroll, and drawLine then works on a
// const App. The selection is clamped even when there is no room to draw, and before adjustScroll,
// which relies on it.
LineLayout layoutLine(App& app, int width, int height) {
  LineLayout layout;
  layout.width = width;
  layout.height = height;
  clampSelection(app);
  const int n = shownCount(app);
  if (height <= 0 || n == 0) return layout;
  // At least one row, even when the headings use up the whole height, so the scroll still follows
  // the selection.
  const int visible = std::max(height - kHeadingLines, 1);
  adjustScroll(app, visible);
  layout.first = app.scroll;
  // The range is half open: last is one past the final row and never beyond the shown count.
  layout.last = std::min(app.scroll + visible, n);
  return layout;
}

// Expects a layout made by layoutLine for the same list: the rows from first to last are looked up
// and dereferenced without a null test.
Drawn drawLine(const App& app, const LineLayout& layout) {
  const int width = layout.width;
  const int height = layout.height;
  if (height <= 0) return {};
  // With a message in place of the table there are no rows to point at, so the target map stays
  // empty.
  if (const auto empty = emptyBodyText(app); !empty.empty()) {
    return {fillBody({std::string(empty)}, width, height, app.marquee), {}};
  }
  Drawn out;
  std::vector<std::string> lines = lineTableHeader(app, width);
  lines.reserve(lines.size() + static_cast<std::size_t>(std::max(layout.last - layout.first, 0)));
  for (int i = layout.first; i < layout.last; ++i) {
    const int y = static_cast<int>(lines.size());
    // Rows below the body get no target, since fittedBody cuts them off. At height 3 the headings
    // fill the body, and the one laid-out row would land on y = 3.
    if (y < height) out.map.add(Target::node, i, draw::Box{0, y, width, 1});
    lines.push_back(lineTableRow(app, i, width, *shownNode(app, i)));
  }
  out.lines = fittedBody(std::move(lines), width, height);
  return out;
}

}  // namespace tarn::tui::list
