// Colours, glyphs, boxes and bars of the dashboard.

#include "tui/draw/style.hpp"

#include <algorithm>
#include <cmath>

#include "base/text.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::draw {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// `s` between `open` and a reset. A reset inside `s`, where a coloured piece
// of it ends, is followed by `open` again, so that the attributes of the span
// hold from its first cell to its last; since every level of nesting does the
// same, the attributes in force after an inner piece are those of all the
// spans around it, as on a stack. A reset that already ends `s` ends the span.
std::string wrap(const Style& st, std::string_view open, std::string_view s) {
  if (st.NoColor) return std::string(s);
  std::string out;
  out.reserve(open.size() + s.size() + kReset.size());
  out.append(open);
  std::size_t from = 0;
  for (std::size_t at = s.find(kReset); at != std::string_view::npos; at = s.find(kReset, from)) {
    const std::size_t end = at + kReset.size();
    out.append(s.substr(from, end - from));
    from = end;
    if (from < s.size()) out.append(open);
  }
  out.append(s.substr(from));
  if (from != s.size() || s.empty()) out.append(kReset);
  return out;
}

std::string repeat(std::string_view glyph, int count) {
  std::string out;
  if (count <= 0) return out;
  const std::size_t total = glyph.size() * static_cast<std::size_t>(count);
  out.reserve(total);
  out.append(glyph);
  // Doubling the copies made so far takes a few appends instead of one per
  // glyph. Both the size so far and the total are whole numbers of glyphs,
  // so each append adds whole glyphs and the last one ends on the total.
  while (out.size() < total) out.append(out, 0, std::min(out.size(), total - out.size()));
  return out;
}

std::string border(const Style& st, int width, std::string_view left, std::string_view right) {
  if (width <= 0) return {};
  const int inner = std::max(width - 2, 0);
  std::string out;
  out.reserve(left.size() + right.size() + 3 * static_cast<std::size_t>(inner));
  out.append(left);
  out.append(repeat(st.ASCII ? "-" : "\u2500", inner));
  out.append(right);
  return out;
}

bool isPrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::string Style::bold(std::string_view s) const { return wrap(*this, "\x1b[1m", s); }
std::string Style::dim(std::string_view s) const { return wrap(*this, "\x1b[2m", s); }
std::string Style::inverse(std::string_view s) const { return wrap(*this, "\x1b[7m", s); }
std::string Style::red(std::string_view s) const { return wrap(*this, "\x1b[31m", s); }
std::string Style::green(std::string_view s) const { return wrap(*this, "\x1b[32m", s); }
std::string Style::yellow(std::string_view s) const { return wrap(*this, "\x1b[33m", s); }
std::string Style::cyan(std::string_view s) const { return wrap(*this, "\x1b[36m", s); }

std::string_view Style::up() const { return ASCII ? "up" : "\u2191"; }
std::string_view Style::down() const { return ASCII ? "down" : "\u2193"; }
std::string_view Style::vertical() const { return ASCII ? "|" : "\u2502"; }

std::string Style::miniBar(int width, double percent) const {
  if (width <= 0) return {};
  // NaN counts as an empty bar; it would otherwise survive the clamp.
  const double p = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
  const int filled = std::min(static_cast<int>(std::round(p / 100.0 * width)), width);
  std::string out = repeat(ASCII ? "=" : "\u25CF", filled);
  out.append(repeat(ASCII ? "." : "\u00B7", width - filled));
  return out;
}

std::string Style::separator(int width) const { return repeat(ASCII ? "-" : "\u2500", width); }

std::string Style::boxTop(int width) const {
  return border(*this, width, ASCII ? "+" : "\u250C", ASCII ? "+" : "\u2510");
}

std::string Style::boxBottom(int width) const {
  return border(*this, width, ASCII ? "+" : "\u2514", ASCII ? "+" : "\u2518");
}

std::string Style::boxLine(std::string_view content, int width, Marquee marquee) const {
  if (width <= 0) return {};
  if (width == 1) return "|";
  const std::string_view side = vertical();
  std::string out;
  // Room for the content padded to the width and both sides, so that the
  // usual line is built in one allocation.
  out.reserve(content.size() + static_cast<std::size_t>(width) + 2 * side.size());
  out.append(side);
  appendFitLine(out, content, std::max(width - 2, 0), marquee);
  out.append(side);
  return out;
}

// Without ASCII mode, non-ASCII text stays as it is, but nothing a server
// sends may reach the terminal as a control: C0 controls (escape and tab
// included), DEL, the C1 controls U+0080 to U+009F and every byte that is not
// valid UTF-8 (a lone 0x9B is a control sequence introducer on some
// terminals) become "?"; line breaks become a blank.
std::string Style::sanitizeText(std::string_view s) const {
  if (std::all_of(s.begin(), s.end(),
                  [](char c) { return isPrintableAscii(static_cast<unsigned char>(c)); })) {
    return std::string(s);
  }
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) {
      if (isPrintableAscii(b)) {
        out.push_back(static_cast<char>(b));
      } else if (b == '\n' || b == '\r') {
        out.push_back(' ');
      } else {
        out.push_back('?');
      }
      s.remove_prefix(1);
      continue;
    }
    const base::DecodedRune d = base::decodeRune(s);
    const bool invalid = d.rune == 0xFFFD && d.size == 1;
    if (ASCII) {
      // Regional indicators are dropped so that a flag leaves no "??" behind,
      // and so are the marks and joiners of no column, which would otherwise
      // widen the text; the bidi controls are replaced like other controls.
      const bool dropped = (d.rune >= 0x1F1E6 && d.rune <= 0x1F1FF) ||
                           (!invalid && base::isZeroWidth(d.rune) && !base::isBidiControl(d.rune));
      if (!dropped) out.push_back('?');
    } else if (invalid || d.rune <= 0x9F || base::isBidiControl(d.rune)) {
      // Controls, and the bidi controls, which would reorder the frame.
      out.push_back('?');
    } else if (FlagLetters && d.rune >= 0x1F1E6 && d.rune <= 0x1F1FF) {
      out.push_back(static_cast<char>('A' + (d.rune - 0x1F1E6)));
    } else {
      out.append(s.substr(0, d.size));
    }
    s.remove_prefix(d.size);
  }
  return out;
}

std::string Style::coloredStatus(bool online) const {
  return online ? green("\u25CF ONLINE") : red("\u25CF OFFLINE");
}

std::string Style::cardTop(int width, bool highlighted) const {
  const std::string b = boxTop(width);
  return highlighted ? cyan(b) : dim(b);
}

std::string Style::cardBottom(int width, bool highlighted) const {
  const std::string b = boxBottom(width);
  return highlighted ? cyan(b) : dim(b);
}

std::string Style::usageBar(int width, double percent) const {
  const std::string bar = miniBar(width, percent);
  if (percent >= 90) return red(bar);
  if (percent >= 75) return yellow(bar);
  return cyan(bar);
}

std::string Style::statusPill(bool online) const {
  if (ASCII) return online ? green("ONLINE") : red("OFFLINE");
  return online ? green("\u25CF online") : red("\u25CF offline");
}

std::vector<std::string> emptyCard(int width, int height) {
  std::vector<std::string> out;
  if (height <= 0) return out;
  out.assign(static_cast<std::size_t>(height), fitLine("", width));
  return out;
}

}  // namespace tarn::tui::draw
