#pragma once
// Text measured in display columns: escape-sequence-aware width, clipping with
// an ellipsis, padding, the scrolling marquee of over-long lines, and the small
// line-list helpers every body renderer ends with.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::tui::draw {

// Columns one code point takes on the terminal: 0 for control characters,
// 2 for the wide East Asian and emoji blocks, 1 for everything else.
int runeWidth(char32_t r);

// Length in bytes of the SGR/CSI-style sequence "\x1b[" [0-9;?]* [A-Za-z]
// starting at `pos`, or 0 when none starts there.
std::size_t ansiSequenceLength(std::string_view s, std::size_t pos);

// Display columns of `s` with every escape sequence removed; bytes that are
// not valid UTF-8 count as one column each.
int displayWidth(std::string_view s);

// `s` with every escape sequence "\x1b[" [0-9;?]* [A-Za-z] removed.
std::string stripANSI(std::string_view s);

// `s` on one line (line feeds and carriage returns become blanks), clipped
// with "…" to at most `width` columns (never more, even where a two-column
// character would not fit).
std::string cleanLine(std::string_view s, int width);

// The clipping of cleanLine for text holding escape sequences: sequences are
// kept whole, and a reset closes the styling open at the cut.
std::string cleanLineANSI(std::string_view s, int width);

// `s` padded with blanks, or clipped, to exactly `width` columns.
std::string padRight(std::string_view s, int width);

// `s` followed by blanks up to `width` display columns; wider text is kept
// whole (a %-*s field measured in columns).
std::string padColumns(std::string_view s, int width);

// The marquee of one frame: while `on`, a line too wide for its columns shows
// the window marqueeLine gives for `frame` instead of being clipped.
struct Marquee {
  int frame = 0;
  bool on = false;
};

// The final form of a line: the marquee window when `marquee` is on and the
// text is too wide, otherwise the clipped text, padded to `width`.
std::string fitLine(std::string_view s, int width, Marquee marquee = {});

// Appends fitLine(s, width, marquee) to `out`, without a temporary string for
// lines that need no clipping.
void appendFitLine(std::string& out, std::string_view s, int width, Marquee marquee = {});

// The code points of `s` that fall into the `width` columns starting at
// column `start`; a wide character straddling `start` is copied whole.
std::string sliceVisible(std::string_view s, int start, int width);

// The `width` cells from column `start` of the one-line styled text `s`, as
// a terminal would show them: the styling in force at `start` opened first,
// the characters with their sequences, and a reset at the end when styling is
// still open. A two-column character cut by either edge leaves a blank in the
// half inside; cells past the end of `s` are blanks. Empty when width <= 0.
std::string cutColumns(std::string_view s, int start, int width);

// The window of `s` shown at marquee `frame` on `width` columns, without
// escape sequences.
std::string marqueeLine(std::string_view s, int width, int frame);

// A run of `width` columns from column `from` of a line.
struct Span {
  int from = 0;
  int width = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// Where the columns `span` of a line `lineWidth` columns wide show once
// fitLine has fitted the line to `width` following `marquee`: clipped to
// what stays of a clipped line, or at most two runs of a scrolling one (its
// start comes round again after its end); nothing for columns not shown.
std::vector<Span> shownSpans(int lineWidth, int width, Marquee marquee, Span span);

// Exactly `height` lines, each fitLine'd to `width`: the given lines first,
// then blank ones; extra lines are dropped. Empty when height <= 0.
std::vector<std::string> fillBody(const std::vector<std::string>& lines, int width, int height,
                                  Marquee marquee = {});

// Turns `lines` into fillBody(lines, width, height, marquee), keeping the
// strings of lines that only need padding instead of copying them.
void fillBodyInPlace(std::vector<std::string>& lines, int width, int height,
                     Marquee marquee = {});

// The first min(n, size) lines; empty when n < 1.
std::vector<std::string> limitRawLines(const std::vector<std::string>& lines, int n);

}  // namespace tarn::tui::draw
