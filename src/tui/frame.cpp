#include "tui/frame.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "tui/detail/layer.hpp"
#include "tui/help_card.hpp"
#include "tui/list/header.hpp"
#include "tui/list/line_layout.hpp"
#include "tui/list/sheet_layout.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui {

using namespace tui::console;
using namespace tui::draw;
using namespace tui::state;
using namespace tui::list;
using namespace tui::detail;

namespace {

// The last column is never written, so that no terminal wraps or scrolls
// when a row is filled to the edge.
int contentWidth(int width) { return width > 1 ? width - 1 : width; }

// Below this many columns over-long lines scroll.
constexpr int kMarqueeBelowColumns = 100;

// The body of each layer's layout.
struct DrawBody {
  const App& app;
  Drawn operator()(std::monostate) const { return {}; }
  Drawn operator()(const SheetLayout& layout) const { return drawSheet(app, layout); }
  Drawn operator()(const LineLayout& layout) const { return drawLine(app, layout); }
  Drawn operator()(const DetailLayout& layout) const { return drawDetail(app, layout); }
};

}  // namespace

FrameLayout layoutFrame(App& app, int width, int height) {
  app.frameTime = base::now();
  FrameLayout layout;
  layout.width = width;
  layout.height = height;
  layout.content = contentWidth(width);
  app.marquee = Marquee{app.marqueeFrame, layout.content < kMarqueeBelowColumns};
  if (layout.content < 30 || height < 8) return layout;
  layout.bodyTop = kHeaderLines;
  layout.bodyHeight = std::max(height - kHeaderLines - 1, 1);
  const int w = layout.content;
  const int h = layout.bodyHeight;
  switch (layerOf(app)) {
    case Layer::list:
      if (app.mode == Mode::line) {
        layout.body = layoutLine(app, w, h);
      } else {
        layout.body = layoutSheet(app, w, h);
      }
      break;
    case Layer::detail:
      layout.body = layoutDetail(app, w, h);
      break;
  }
  return layout;
}

Drawn drawFrame(const App& app, const FrameLayout& layout) {
  if (layout.tooSmall()) return {tooSmallNotice(), {}};
  const int content = layout.content;
  Drawn frame;
  frame.lines = headerLines(app, content);
  Drawn body = std::visit(DrawBody{app}, layout.body);
  // While the key help card is shown any click closes it, so what lies
  // under the card needs no hiding in the map.
  if (app.help) {
    overlayCard(body.lines, helpCard(app.style, layerOf(app), content, layout.bodyHeight), content);
  }
  frame.lines.insert(frame.lines.end(), std::make_move_iterator(body.lines.begin()),
                     std::make_move_iterator(body.lines.end()));
  frame.lines.push_back(footerLine(app, content));
  frame.map.append(body.map, 0, layout.bodyTop);
  return frame;
}

void writeFrame(std::string& buf, int width, int height, const std::vector<std::string>& lines,
                Marquee marquee) {
  if (width <= 0 || height <= 0) return;
  const int content = contentWidth(width);
  buf += "\x1b[2J";
  const std::string empty;
  for (int row = 0; row < height; ++row) {
    fmt::format_to(std::back_inserter(buf), "\x1b[{};1H", row + 1);
    const auto index = static_cast<std::size_t>(row);
    appendFitLine(buf, index < lines.size() ? lines[index] : empty, content, marquee);
    buf += "\x1b[K";
  }
}

std::string composeFrame(App& app, int width, int height) {
  const FrameLayout layout = layoutFrame(app, width, height);
  std::string buf;
  // Rows are mostly plain text with a few colour sequences; reserving about
  // twice the cell count avoids regrowing the buffer for each frame.
  buf.reserve(static_cast<std::size_t>(std::max(width, 1)) *
                  static_cast<std::size_t>(std::max(height, 1)) * 2 +
              64);
  buf += "\x1b[?25l";
  // Asked for with every frame, so that it holds again after a suspend
  // (whose restore turned it off).
  if (app.mouse) buf += kMouseOnSequence;
  Drawn frame = drawFrame(app, layout);
  writeFrame(buf, width, height, frame.lines, app.marquee);
  app.hits = std::move(frame.map);
  return buf;
}

void render(App& app, Console& console) {
  const TerminalSize size = console.terminalSize();
  console.write(composeFrame(app, size.width, size.height));
}

}  // namespace tarn::tui
