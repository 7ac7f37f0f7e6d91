#pragma once
// The building block of the detail layer: a titled section, the boxed card that
// shows one, and the grid that lays the cards out in rows of one or two.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "komari/records.hpp"
#include "komari/snapshot.hpp"
#include "tui/draw/text.hpp"
#include "tui/state/app.hpp"
#include "tui/draw/chart.hpp"
#include "tui/draw/style.hpp"

namespace tarn::tui::detail {

// Lines of one section card: top border, title, four body lines, bottom border.
inline constexpr int kDetailCardHeight = 7;
// Body lines a card shows; further lines of a section stay hidden.
inline constexpr int kDetailCardBodyLines = 4;
// Blank columns between two cards of a row.
inline constexpr int kDetailCardGap = 2;
// Narrowest card when more than one column is used.
inline constexpr int kDetailMinCardWidth = 42;
// Body width from which two columns are asked for.
inline constexpr int kDetailTwoColumnWidth = 96;

// One titled block of the detail layer. When `Chart` is set the card draws the
// chart and ignores `Lines`.
struct DetailSection {
  std::string Title;
  std::vector<std::string> Lines;  // fully formatted, each starting with a space
  std::optional<draw::AxisChart> Chart;
};

// Everything a tab builder reads. The builders are pure functions of it, so
// each tab can be built from fixtures without a terminal or an App.
struct DetailInput {
  const komari::Node& node;
  const komari::Status& status;      // the node's live status, or a zero record
  const komari::Snapshot& snapshot;  // Version, RPCVersion, Methods, Public, NodeDetailErr
  const state::NodeDetail& entry;    // cache entry of (node, window), or a zero entry
  draw::Style style;
  int window = 0;                    // index into detailWindows
  bool hasAPIKey = false;
  std::string_view auth;             // authText of the App
};

// The window table entry for `index`; the realtime entry for an index outside
// the table, so that a stray value can never read past it.
const state::DetailWindow& detailWindowAt(int index);

// One card: `max(height, 4)` lines of `width` columns; over-long lines follow
// `marquee`.
std::vector<std::string> detailSectionCard(const draw::Style& style, std::string_view title,
                                           const std::vector<std::string>& lines,
                                           const draw::AxisChart* chart, int width, int height,
                                           draw::Marquee marquee = {});

// Number of columns and card width the grid uses for `width` when `wanted`
// columns are asked for: two columns need cards of at least 42 columns.
struct GridShape {
  int columns = 1;
  int cardWidth = 0;
};
GridShape detailGridShape(int width, int wanted);

// Rows of cards the grid needs for `sections` sections.
int detailGridRows(std::size_t sections, int width, int wanted);

// All grid lines for `sections`: seven per row of cards, each fitted to `width`
// following `marquee`.
std::vector<std::string> detailSectionGrid(const draw::Style& style,
                                           const std::vector<DetailSection>& sections, int width,
                                           int wanted, draw::Marquee marquee = {});

// The lines of rows firstRow .. firstRow + rowCount - 1 of that grid (clamped
// to the rows there are), so that a frame draws only the cards it shows.
std::vector<std::string> detailSectionGridRows(const draw::Style& style,
                                               const std::vector<DetailSection>& sections,
                                               int width, int wanted, int firstRow, int rowCount,
                                               draw::Marquee marquee = {});

}  // namespace tarn::tui::detail
