// One server's detail screen: four chrome lines over a scrolling grid of
// section cards whose contents depend on the current tab.

#include "tui/detail/layer.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/text.hpp"
#include "tui/detail/chrome.hpp"
#include "tui/detail/section.hpp"
#include "tui/detail/tabs.hpp"
#include "tui/draw/format.hpp"
#include "tui/draw/text.hpp"
#include "tui/state/record_format.hpp"
#include "tui/state/view.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;
namespace {

constexpr int kChromeLines = 4;

// A width of exactly kDetailTwoColumnWidth already gets two columns.
int wantedColumns(int width) { return width < kDetailTwoColumnWidth ? 1 : 2; }

// The live status of `node`, or a zero record when the snapshot has none.
const komari::Status& statusOf(const App& app, const komari::Node& node) {
  // Static, because the function returns a reference that has to outlive the call.
  static const komari::Status zero{};
  const auto found = app.snapshot.Status.find(node.UUID);
  return found != app.snapshot.Status.end() ? found->second : zero;
}

const NodeDetail& zeroDetail() {
  static const NodeDetail zero{};
  return zero;
}

}  // namespace

// The key holds both the server and the window, so after a window change the old window's records
// are not shown for the new one. A missing entry yields an empty detail and isn't inserted.
const NodeDetail& currentDetail(const App& app, const std::string& uuid) {
  const auto it = app.nodeDetail.find(DetailKey{uuid, app.window});
  return it != app.nodeDetail.end() ? it->second : zeroDetail();
}

std::vector<DetailSection> detailSections(const App& app, const komari::Node& node,
                                          const komari::Status& status) {
  // Kept in a named local that lives until build has returned, so `in` may refer to it.
  const std::string auth = authText(app.snapshot.Me);
  const DetailInput in{node,
                       status,
                       app.snapshot,
                       currentDetail(app, node.UUID),
                       app.style,
                       app.window,
                       app.client != nullptr && app.client->HasAPIKey(),
                       auth};
  return detailTabAt(app.tab).build(in);
}

std::vector<std::string> detailContentLines(const App& app, int width, const komari::Node& node,
                                            const komari::Status& status) {
  const std::vector<DetailSection> sections = detailSections(app, node, status);
  // One blank line, matching the total of 1 that layoutDetail assumes when there are no sections.
  if (sections.empty()) return {fitLine("", width)};
  return detailSectionGrid(app.style, sections, width, wantedColumns(width), app.marquee);
}

DetailLayout layoutDetail(App& app, int width, int height) {
  DetailLayout layout;
  layout.width = width;
  layout.height = height;
  clampSelection(app);
  // The shown node is dereferenced right below, so an empty list must leave first; clampSelection
  // has already brought the selection into range.
  if (height <= 0 || shownCount(app) == 0) return layout;
  const komari::Node& node = *shownNode(app, app.selected);

  layout.chromeLines = kChromeLines;
  int content = height - kChromeLines;
  // A short body gives up chrome to keep one content line: height 4 leaves 3 chrome lines and 1 of
  // content, height 1 leaves only content.
  if (content <= 0) {
    layout.chromeLines = std::max(height - 1, 0);
    content = 1;
  }
  const bool wholeRows = content >= kDetailCardHeight;
  // Both values are rounded down to card edges so no card is cut. If cards were 6 lines high, 20
  // content lines would become 18 and a scroll of 8 would become 6.
  if (wholeRows) {
    content -= content % kDetailCardHeight;
    app.scroll -= app.scroll % kDetailCardHeight;
  }

  // Only the card rows inside the window are drawn, since the sections alone
  // tell how many rows there are.
  layout.sections = detailSections(app, node, statusOf(app, node));
  layout.columns = wantedColumns(width);
  const int total =
      layout.sections.empty()
          ? 1
          : detailGridRows(layout.sections.size(), width, layout.columns) * kDetailCardHeight;
  int maxScroll = std::max(total - content, 0);
  if (wholeRows) maxScroll -= maxScroll % kDetailCardHeight;
  // The outer max also lifts a negative scroll to 0. The result is stored in the app, so the next
  // scroll step starts from a position that exists.
  app.scroll = std::max(std::min(app.scroll, maxScroll), 0);
  layout.first = app.scroll;
  layout.end = std::min(app.scroll + content, total);
  return layout;
}

// The selected node is read from `app` again, so `app` must not change between the layout pass and
// this call.
Drawn drawDetail(const App& app, const DetailLayout& layout) {
  const int width = layout.width;
  const int height = layout.height;
  if (height <= 0) return {};
  // Has to come before the node is dereferenced, since there may be no server to show.
  if (const auto empty = emptyBodyText(app); !empty.empty()) {
    return {fillBody({std::string(empty)}, width, height, app.marquee), {}};
  }
  const komari::Node& node = *shownNode(app, app.selected);
  Drawn chrome = detailChrome(app, width, node, statusOf(app, node));
  Drawn out;
  std::vector<std::string>& lines = out.lines;
  lines = std::move(chrome.lines);
  lines.resize(static_cast<std::size_t>(layout.chromeLines));
  for (const Hit& hit : chrome.map.hits()) {
    // Labels on chrome lines that were cut off are dropped; otherwise a click on the content there
    // would hit a hidden tab or window label.
    if (hit.box.y < layout.chromeLines) out.map.add(hit.target, hit.index, hit.box);
  }

  // The content is detailContentLines from layout.first to layout.end.
  const std::vector<DetailSection>& sections = layout.sections;
  if (sections.empty()) {
    if (layout.first < layout.end) lines.push_back(fitLine("", width));
  } else if (layout.first < layout.end) {
    const int firstRow = layout.first / kDetailCardHeight;
    const int lastRow = (layout.end - 1) / kDetailCardHeight;
    std::vector<std::string> grid =
        detailSectionGridRows(app.style, sections, width, layout.columns, firstRow,
                              lastRow - firstRow + 1, app.marquee);
    for (int i = layout.first; i < layout.end; ++i) {
      // The drawn grid begins at firstRow, not at the top of the content, so the index is shifted
      // by the lines of the rows skipped.
      lines.push_back(std::move(grid[static_cast<std::size_t>(i - firstRow * kDetailCardHeight)]));
    }
  }
  // Rounding to whole cards can leave lines over at the bottom, so the body is filled up to
  // `height` here.
  fillBodyInPlace(lines, width, height, app.marquee);
  return out;
}

}  // namespace tarn::tui::detail
