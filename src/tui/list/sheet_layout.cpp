// The card grid of the list layer. Only the rows of cards that are on screen
// are built, so a frame costs the same for ten servers as for ten thousand.

#include "tui/list/sheet_layout.hpp"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "tui/draw/format.hpp"
#include "tui/state/record_format.hpp"
#include "tui/state/view.hpp"
#include "tui/list/header.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::list {

using namespace tui::draw;
using namespace tui::state;
namespace {

// Two border lines and seven lines of content. layoutSheet divides the body height by this and
// drawSheet reads this many lines from each card, so nodeCard and emptyCard must deliver them.
constexpr int kCardHeight = 9;
// The least card width plus one gap, 40 + 2; the three constants have to change together.
constexpr int kColumnPitch = 42;
constexpr int kMinCardWidth = 40;
constexpr int kCardGap = 2;

// The first content line: selection marker, label and state word.
std::string cardTitle(const App& app, int index, int width, const komari::Node& node,
                      const komari::Status& status) {
  // Marker and blanks take 4 columns, which leaves 12 for the state word: inside a 40-column card
  // the width is 38 and the label gets 22. The label is padded to that width so that the state
  // words line up from card to card.
  const int nameWidth = std::max(width - 16, 8);
  const std::string label = cleanLine(nodeLabel(app, node), nameWidth);
  return fmt::format(FMT_COMPILE(" {} {} {}"), index == app.selected ? ">" : " ",
                     padRight(label, nameWidth),
                     app.style.statusPill(status.Online));
}

}  // namespace

SheetGrid sheetGrid(int width) {
  // There is one gap fewer than there are cards, so one gap is added before dividing: 82 columns
  // give 84 / 42 = 2 cards, 81 give one.
  int columns = std::max(1, (width + kCardGap) / kColumnPitch);
  while (columns > 1 && (width - kCardGap * (columns - 1)) / columns < kMinCardWidth) --columns;
  // The division may leave columns over: at width 85 two cards of 41 and the gap take 84, and
  // drawSheet pads the last one. A single card takes the whole width, even below the minimum.
  const int cardWidth = columns > 1 ? (width - kCardGap * (columns - 1)) / columns : width;
  return {columns, cardWidth};
}

std::string metricLine(const App& app, std::string_view label, std::string_view text, int width,
                       double percent) {
  // The bar gives way to the text on narrow cards: 8 cells at an inner width of 38, never fewer
  // than 6 or more than 12.
  const int barWidth = std::min(std::max(width - 30, 6), 12);
  return fmt::format(FMT_COMPILE(" {:<4} {:5.1f}% {}  {}"), label, percent,
                     app.style.usageBar(barWidth, percent), text);
}

// Fills the card from the top and stops at `count` lines, so a lower card loses its last lines
// first and keeps the title longest. The result can be shorter than `count`; nodeCard fills the
// gap.
std::vector<std::string> overviewCard(const App& app, int index, int width, int count,
                                      const komari::Node& node, const komari::Status& status) {
  std::vector<std::string> lines;
  if (count < 1) return lines;
  const Style& st = app.style;
  // Each line is formatted only when it will be returned, so a short card
  // pays for the lines it shows and no more.
  const auto want = [&] { return static_cast<int>(lines.size()) < count; };
  lines.push_back(cardTitle(app, index, width, node, status));
  if (want()) {
    lines.push_back(metricLine(app, "CPU",
                               fmt::format(FMT_COMPILE("load {:.2f} {:.2f} {:.2f}"), status.Load,
                                           status.Load5, status.Load15),
                               width, status.CPU));
  }
  if (want()) {
    // The total in the status goes first and the node's own stands in when that is zero. Text and
    // percentage must use the same total, or bar and figures would disagree.
    const std::int64_t total = firstNonZero(status.RAMTotal, node.MemTotal);
    lines.push_back(
        metricLine(app, "RAM", usageCompact(status.RAM, total), width, percent(status.RAM, total)));
  }
  if (want()) {
    const std::int64_t total = firstNonZero(status.DiskTotal, node.DiskTotal);
    lines.push_back(metricLine(app, "DSK", usageCompact(status.Disk, total), width,
                               percent(status.Disk, total)));
  }
  if (want()) {
    lines.push_back(fmt::format(FMT_COMPILE(" NET  {} {}  {} {}"), st.up(), speedIEC(status.NetOut),
                                st.down(), speedIEC(status.NetIn)));
  }
  if (want()) {
    lines.push_back(fmt::format(FMT_COMPILE(" FLOW {} {}  {} {}"), st.up(),
                                bytesIEC(status.NetTotalUp), st.down(),
                                bytesIEC(status.NetTotalDown)));
  }
  if (want()) {
    // Padding the uptime to 10 keeps EXP in the same column, whether it reads 3d 4h or something
    // longer.
    lines.push_back(fmt::format(FMT_COMPILE(" UP   {} EXP {}"),
                                base::padRightCodePoints(durationCompact(status.Uptime), 10),
                                expiryText(node, app.frameTime)));
  }
  // A card of the usual height shows seven content lines; the grouping line
  // exists only for taller cards, so the common case never formats it.
  if (want() && (!node.Group.empty() || !node.Tags.empty())) {
    lines.push_back(fmt::format(" OS   {}  TAG {} {}", valueOr(st.text(node.OS), "-"),
                                valueOr(st.text(node.Group), "-"),
                                valueOr(st.text(node.Tags), "-")));
  }
  return lines;
}

std::vector<std::string> nodeCard(const App& app, int index, int width, int height,
                                  const komari::Node& node) {
  const komari::Status& status = nodeStatus(app, node);
  // Five lines hold the borders, title, CPU and RAM. A smaller `height` is raised to that, so the
  // caller may get more lines than it asked for.
  const int h = std::max(height, 5);
  const std::vector<std::string> content =
      overviewCard(app, index, std::max(width - 2, 0), h - 2, node, status);
  const bool highlighted = index == app.selected;
  const Style& st = app.style;

  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(h));
  lines.push_back(st.cardTop(width, highlighted));
  for (int i = 0; i < h - 2; ++i) {
    const auto at = static_cast<std::size_t>(i);
    std::string line =
        st.boxLine(at < content.size() ? content[at] : std::string(), width, app.marquee);
    // The title of the selected card is bold even when the server is offline; its other lines are
    // then dimmed as usual.
    if (highlighted && i == 0) {
      line = st.bold(line);
    } else if (!status.Online) {
      line = st.dim(line);
    }
    lines.push_back(std::move(line));
  }
  lines.push_back(st.cardBottom(width, highlighted));
  return lines;
}

// Here app.scroll counts rows of cards, not servers. With 10 servers in 2 columns and 27 lines, 3
// of 5 rows fit; selecting server 7, in row 3, moves the scroll from 0 to 1 and shows rows 1 to 3.
SheetLayout layoutSheet(App& app, int width, int height) {
  SheetLayout layout;
  layout.width = width;
  layout.height = height;
  layout.grid = sheetGrid(width);
  // Has to come before the division below, which takes app.selected as a valid index.
  clampSelection(app);
  const int n = shownCount(app);
  if (height <= 0 || n == 0) return layout;

  const int c = layout.grid.columns;
  // Only whole cards count, so 20 lines show two rows. A body lower than one card still gets a
  // row, which drawSheet cuts off.
  const int visible = std::max(1, height / kCardHeight);
  // Rounds up so that a partly filled last row counts: 10 servers in 3 columns make 4 rows.
  const int rows = (n + c - 1) / c;
  const int selectedRow = app.selected / c;
  // Lowering the scroll first bounds it by the selected row, so a huge value left in app.scroll
  // cannot overflow the sum in the next test.
  if (app.scroll > selectedRow) app.scroll = selectedRow;
  if (selectedRow >= app.scroll + visible) app.scroll = selectedRow - visible + 1;
  // Pulls the scroll back to the last full page when the body has grown or servers have gone. The
  // selection stays visible, since that page reaches to the last row.
  app.scroll = std::clamp(app.scroll, 0, std::max(rows - visible, 0));
  layout.firstRow = app.scroll;
  layout.lastRow = std::min(app.scroll + visible, rows);
  return layout;
}

Drawn drawSheet(const App& app, const SheetLayout& layout) {
  const int width = layout.width;
  const int height = layout.height;
  if (height <= 0) return {};
  if (const auto empty = emptyBodyText(app); !empty.empty()) {
    // The hit map stays empty here, so the notice cannot be taken for a server.
    return {fillBody({std::string(empty)}, width, height, app.marquee), {}};
  }
  Drawn out;

  const SheetGrid grid = layout.grid;
  const int c = grid.columns;
  const int n = shownCount(app);
  std::vector<std::string> lines;
  lines.reserve(
      static_cast<std::size_t>(std::max(layout.lastRow - layout.firstRow, 0) * kCardHeight));
  std::vector<std::vector<std::string>> cards(static_cast<std::size_t>(c));
  const int joinedWidth = c * grid.cardWidth + kCardGap * (c - 1);
  // The value -1 marks a joined row whose width is not known to fit; such rows go through fitLine
  // below.
  const int rowWidth = grid.cardWidth >= 2 && joinedWidth <= width ? joinedWidth : -1;
  for (int r = layout.firstRow; r < layout.lastRow; ++r) {
    for (int k = 0; k < c; ++k) {
      const int i = r * c + k;
      if (i >= n) {
        // Slots behind the last server still need a full card, because the join below reads every
        // slot; they get no entry in the hit map.
        cards[static_cast<std::size_t>(k)] = emptyCard(grid.cardWidth, kCardHeight);
        continue;
      }
      cards[static_cast<std::size_t>(k)] =
          nodeCard(app, i, grid.cardWidth, kCardHeight, *shownNode(app, i));
      const int x = k * (grid.cardWidth + kCardGap);
      const int y = (r - layout.firstRow) * kCardHeight;
      // The box is cut to the body: when only 5 lines are on screen, the card can be hit on those
      // 5 and not on all 9.
      out.map.add(
          Target::node, i,
          draw::Box{x, y, std::min(grid.cardWidth, width - x), std::min(kCardHeight, height - y)});
    }
    for (int line = 0; line < kCardHeight; ++line) {
      std::string joined;
      for (int k = 0; k < c; ++k) {
        if (k > 0) joined.append(static_cast<std::size_t>(kCardGap), ' ');
        joined += cards[static_cast<std::size_t>(k)][static_cast<std::size_t>(line)];
      }
      // Every card line is exactly cardWidth columns wide from 2 columns on,
      // so the joined line fits and fitLine would only pad it; padding
      // directly saves measuring the whole row again.
      if (rowWidth >= 0) {
        joined.append(static_cast<std::size_t>(width - rowWidth), ' ');
        lines.push_back(std::move(joined));
      } else {
        lines.push_back(fitLine(joined, width, app.marquee));
      }
    }
  }
  // The number of lines is a multiple of 9 and rarely equals the height: a 20-line body has 18 so
  // far, a 5-line one has 9.
  out.lines = fittedBody(std::move(lines), width, height);
  return out;
}

}  // namespace tarn::tui::list
