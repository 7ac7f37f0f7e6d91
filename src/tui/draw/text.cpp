// Display-width measurement, clipping, padding and the marquee.
//
// Escape sequences are recognised by a hand-written scanner instead of a
// regular-expression engine: ansiSequenceLength accepts exactly the texts the
// pattern "\x1b\[[0-9;?]*[A-Za-z]" matches. The character class and the final
// letter are disjoint, so the greedy run of the class has a single way to
// match and no backtracking is ever needed; scanning left to right and
// resuming after each match removes the same leftmost matches as a global
// replacement with the pattern would.

#include "tui/draw/text.hpp"

#include <algorithm>
#include <cstring>

#include "base/text.hpp"

namespace tarn::tui::draw {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kReset = "\x1b[0m";

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isSequenceParameter(unsigned char c) { return (c >= '0' && c <= '9') || c == ';' || c == '?'; }

// One code point of `s` at `pos`: its value and byte length, decoded like Go
// does (each invalid byte is U+FFFD of length 1). ASCII and the plain two- and
// three-byte forms, which make up nearly all non-ASCII text on the screen (box
// glyphs, CJK), are decoded here; the rest goes to the full decoder.
inline base::DecodedRune runeAt(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {b0, 1};
  const std::size_t left = s.size() - pos;
  if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2) {
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    if ((b1 & 0xC0U) == 0x80) return {((b0 & 0x1FU) << 6) | (b1 & 0x3FU), 2};
  } else if (b0 >= 0xE1 && b0 <= 0xEF && b0 != 0xED && left >= 3) {
    // Lead bytes without the overlong (E0) and surrogate (ED) special cases.
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    const auto b2 = static_cast<unsigned char>(s[pos + 2]);
    if ((b1 & 0xC0U) == 0x80 && (b2 & 0xC0U) == 0x80) {
      return {((b0 & 0x0FU) << 12) | ((b1 & 0x3FU) << 6) | (b2 & 0x3FU), 3};
    }
  }
  return base::decodeRune(s.substr(pos));
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// runeWidth, inline for the measuring and clipping loops. The first test
// settles ASCII and Latin-1; the combining marks and format characters from
// U+0300 on take no column; the next test settles every other code point
// below U+2E80 (the arrows, box, block and bar glyphs that fill the frame)
// with the answers of the range list below, which starts at U+2E80 apart from
// the Hangul Jamo and the two angle brackets; from U+2E80 on, the range list
// decides as before.
inline int columns(char32_t r) {
  if (r < 0x300) return (r < 32 || (r >= 127 && r <= 159)) ? 0 : 1;
  if (base::isZeroWidth(r)) return 0;
  if (r < 0x1100) return 1;
  if (r < 0x2E80) return (r <= 0x115F || r == 0x2329 || r == 0x232A) ? 2 : 1;
  if (r <= 0xA4CF) return 2;
  if (r >= 0xAC00 && r <= 0xD7A3) return 2;
  if (r >= 0xF900 && r <= 0xFAFF) return 2;
  if (r >= 0xFE10 && r <= 0xFE19) return 2;
  if (r >= 0xFE30 && r <= 0xFE6F) return 2;
  if (r >= 0xFF00 && r <= 0xFF60) return 2;
  if (r >= 0xFFE0 && r <= 0xFFE6) return 2;
  if (r >= 0x1F300 && r <= 0x1FAFF) return 2;
  return 1;
}

// Display width of a text together with the number of line feeds and
// carriage returns in it: cleanLine turns each into a blank of one column,
// so the width after that cleaning is the sum of both.
struct Measure {
  int width = 0;
  int breaks = 0;
};

// Measure of a text that is taken as it is, without removing sequences.
Measure measureRaw(std::string_view s) {
  Measure m;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b >= 0x20 && b < 0x7F) {
        ++m.width;
      } else if (b == '\n' || b == '\r') {
        ++m.breaks;
      }
      ++i;
      continue;
    }
    const base::DecodedRune d = runeAt(s, i);
    m.width += columns(d.rune);
    i += d.size;
  }
  return m;
}

// True when an escape byte lies among the three bytes after `pos`, close
// enough to the code point at `pos` for its removal to change the decoding.
bool escapeNear(std::string_view s, std::size_t pos) {
  const std::size_t end = std::min(s.size(), pos + 4);
  for (std::size_t k = pos + 1; k < end; ++k) {
    if (s[k] == kEsc) return true;
  }
  return false;
}

bool isPlainAscii(unsigned char b) { return b >= 0x20 && b < 0x7F; }
bool isBoxLead(unsigned char b) { return b == 0xE2; }
bool isContinuation(unsigned char b) { return (b & 0xC0U) == 0x80; }

// Columns of the code point U+2000..U+2FFF encoded as 0xE2 b1 b2 when it
// takes any: columns() gives 2 for U+2329 (E2 8C A9), U+232A (E2 8C AA) and
// from U+2E80 (E2 BA 80) on, 1 for the rest but those of zeroWidthE2.
int boxGlyphColumns(unsigned char b1, unsigned char b2) {
  return (b1 >= 0xBA || (b1 == 0x8C && (b2 == 0xA9 || b2 == 0xAA))) ? 2 : 1;
}

// Whether the code point encoded as 0xE2 b1 b2 takes no column: the
// zero-width space, marks and joiners U+200B-U+200F, the bidi controls
// U+202A-U+202E, the invisible operators and controls U+2060-U+206F (but
// the unassigned U+2065), the combining marks for symbols U+20D0-U+20F0 and
// the Coptic, Tifinagh and Cyrillic marks U+2CEF-U+2CF1, U+2D7F and
// U+2DE0-U+2DFF. A test holds this to base::isZeroWidth.
bool zeroWidthE2(unsigned char b1, unsigned char b2) {
  const auto in = [b2](unsigned lo, unsigned hi) { return b2 >= lo && b2 <= hi; };
  switch (b1) {
    case 0x80:
      return in(0x8B, 0x8F) || in(0xAA, 0xAE);
    case 0x81:
      return in(0xA0, 0xA4) || in(0xA6, 0xAF);
    case 0x83:
      return in(0x90, 0xB0);
    case 0xB3:
      return in(0xAF, 0xB1);
    case 0xB5:
      return b2 == 0xBF;
    case 0xB7:
      return in(0xA0, 0xBF);
    default:
      return false;
  }
}

// Columns of a run of bytes made only of printable ASCII and complete
// sequences 0xE2 b1 b2 (the box, bar, arrow and punctuation glyphs) that
// take a column, or -1 for any other run. The run has that form exactly when
// every byte is one of the three kinds and a byte is a continuation byte just
// when one of the two bytes before it is 0xE2, with neither of the last two
// bytes being 0xE2, and no sequence is one of zeroWidthE2. The loops have no
// branch, so that they stay cheap on rows that mix blanks and glyphs and the
// compiler can vectorise them.
int plainRunWidth(const unsigned char* p, std::size_t n) {
  if (n < 2) return n == 1 && isPlainAscii(p[0]) ? 1 : (n == 0 ? 0 : -1);
  // The first two bytes have fewer bytes before them.
  unsigned bad = static_cast<unsigned>(isContinuation(p[0])) |
                 static_cast<unsigned>(isContinuation(p[1]) != isBoxLead(p[0]));
  unsigned width = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    const unsigned char b = p[i];
    bad |= static_cast<unsigned>(!(isPlainAscii(b) || isBoxLead(b) || isContinuation(b)));
    width += static_cast<unsigned>(isPlainAscii(b) || isBoxLead(b));
  }
  // The flags and columns of the other bytes are summed in single bytes
  // over blocks, which the vectorised loop handles sixteen at a time; a byte
  // adds at most two columns, so a block of 127 cannot overflow. In a run of
  // the accepted form the bytes that are not continuation bytes are exactly
  // the ASCII bytes and the lead bytes, each one column.
  constexpr std::size_t kBlock = 127;
  for (std::size_t start = 2; start < n; start += kBlock) {
    const std::size_t end = std::min(n, start + kBlock);
    unsigned char blockBad = 0;
    unsigned char blockWidth = 0;
    for (std::size_t i = start; i < end; ++i) {
      const unsigned char b = p[i];
      const unsigned char b1 = p[i - 1];
      const unsigned char b2 = p[i - 2];
      // Bitwise on purpose: no branch keeps the loop vectorised.
      const auto bit = [](bool v) { return static_cast<unsigned char>(v); };
      const unsigned char cont = bit(isContinuation(b));
      const auto afterLead = static_cast<unsigned char>(bit(isBoxLead(b1)) | bit(isBoxLead(b2)));
      const auto known = static_cast<unsigned char>(bit(isPlainAscii(b)) | bit(isBoxLead(b)) | cont);
      blockBad = static_cast<unsigned char>(blockBad | (cont ^ afterLead) | (known ^ 1U));
      // A wide glyph adds its second column at its last byte.
      const auto wide = static_cast<unsigned char>(bit(isBoxLead(b2)) & bit(boxGlyphColumns(b1, b) == 2));
      blockWidth = static_cast<unsigned char>(blockWidth + (cont ^ 1U) + wide);
    }
    bad |= blockBad;
    width += blockWidth;
  }
  bad |= static_cast<unsigned>(isBoxLead(p[n - 1]) || isBoxLead(p[n - 2]));
  if (bad != 0) return -1;
  // A glyph of no column is rare: the slow path counts it. Looking for the
  // lead bytes apart keeps the loop above as cheap as it was for the text
  // without such glyphs.
  for (const unsigned char* lead = p; (lead = static_cast<const unsigned char*>(
                                           std::memchr(lead, 0xE2, n - (lead - p)))) != nullptr;
       lead += 3) {
    if (zeroWidthE2(lead[1], lead[2])) return -1;
  }
  return static_cast<int>(width);
}

// Measure of a text made of runs of the form plainRunWidth accepts, split by
// escape sequences of the pattern; false for any other text. For such a text
// measure() below removes each sequence, decodes the same code points (every
// run ends on a whole code point and holds no invalid byte, so no bytes join
// and nothing is stripped first) and adds the same columns.
bool measurePlain(std::string_view s, int& width) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  int sum = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t esc = std::min(s.find(kEsc, i), s.size());
    const int w = plainRunWidth(p + i, esc - i);
    if (w < 0) return false;
    sum += w;
    if (esc == s.size()) break;
    const std::size_t len = ansiSequenceLength(s, esc);
    if (len == 0) return false;
    i = esc + len;
  }
  width = sum;
  return true;
}

// Measure of a text after removing every escape sequence, in one pass. Bytes
// on both sides of a removed sequence may join into one code point; that can
// only happen where an invalid byte stands right before an escape, and only
// then is the text stripped first. Line breaks are neither parameter bytes
// nor continuation bytes, so counting them changes no match and no decoding.
Measure measure(std::string_view s) {
  Measure m;
  if (measurePlain(s, m.width)) return m;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b >= 0x20 && b < 0x7F) {
        ++m.width;
      } else if (b == '\n' || b == '\r') {
        ++m.breaks;
      } else if (b == 0x1b) {
        const std::size_t len = ansiSequenceLength(s, i);
        if (len > 0) {
          i += len;
          continue;
        }
      }
      ++i;
      continue;
    }
    const base::DecodedRune d = runeAt(s, i);
    if (d.size == 1 && escapeNear(s, i)) return measureRaw(stripANSI(s));
    m.width += columns(d.rune);
    i += d.size;
  }
  return m;
}

std::string withBreaksAsBlanks(std::string_view s) {
  std::string out(s);
  std::replace_if(out.begin(), out.end(), isLineBreak, ' ');
  return out;
}

// A clipped text and its display width.
struct Clipped {
  std::string text;
  int width = 0;
};

Clipped withEllipsis(std::string_view prefix, int prefixWidth, bool reset) {
  Clipped c;
  c.text.reserve(prefix.size() + kEllipsis.size() + (reset ? kReset.size() : 0));
  c.text.append(prefix);
  c.text.append(kEllipsis);
  if (reset) c.text.append(kReset);
  c.width = prefixWidth + 1;
  return c;
}

// cleanLineANSI of a text of display width `w`.
Clipped clipStyled(std::string_view s, int width, int w) {
  if (w <= width) return {std::string(s), w};
  if (width < 2) return {};
  // Everything before the cut is copied as it is, so the walk only looks for
  // the cut. Its column count equals the display width of the copy unless a
  // sequence that the measuring pattern does not match was passed as one, or
  // an invalid byte was seen (bytes may join once sequences are removed).
  bool copiedSequence = false;
  bool exact = true;
  // Position from which on no ASCII letter occurs; saves rescanning the tail
  // for every unterminated "\x1b[".
  std::size_t noLetterFrom = std::string_view::npos;
  int sum = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == kEsc && i + 1 < s.size() && s[i + 1] == '[' &&
        (noLetterFrom == std::string_view::npos || i + 2 < noLetterFrom)) {
      std::size_t j = i + 2;
      while (j < s.size() && !isAsciiLetter(static_cast<unsigned char>(s[j]))) ++j;
      if (j < s.size()) {
        if (ansiSequenceLength(s, i) != j + 1 - i) exact = false;
        copiedSequence = true;
        i = j + 1;
        continue;
      }
      noLetterFrom = i + 2;
    }
    const base::DecodedRune d = runeAt(s, i);
    const int rw = columns(d.rune);
    if (sum + rw > width - 1) break;
    if (d.size == 1 && d.rune == 0xFFFD) exact = false;
    sum += rw;
    i += d.size;
  }
  Clipped c = withEllipsis(s.substr(0, i), sum, copiedSequence);
  if (!exact) c.width = displayWidth(c.text);
  return c;
}

// cleanLine of a text without line breaks whose display width is `w`.
Clipped clipOneLine(std::string_view s, int width, int w) {
  if (width <= 0) return {};
  if (s.find("\x1b[") != std::string_view::npos) return clipStyled(s, width, w);
  if (w <= width) return {std::string(s), w};
  if (width == 1) {
    // One column holds the first character, or the ellipsis when that
    // character is two columns wide.
    const base::DecodedRune d = runeAt(s, 0);
    if (columns(d.rune) > 1) return {std::string(kEllipsis), 1};
    return {std::string(s.substr(0, d.size)), columns(d.rune)};
  }
  int sum = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const base::DecodedRune d = runeAt(s, i);
    const int rw = columns(d.rune);
    if (sum + rw > width - 1) break;
    sum += rw;
    i += d.size;
  }
  // The ellipsis starts with a lead byte, so it cannot join with the bytes
  // before it: the width is the walked columns plus one.
  return withEllipsis(s.substr(0, i), sum, false);
}

// cleanLine of any text, with its width.
Clipped clip(std::string_view s, int width) {
  if (width <= 0) return {};
  const Measure m = measure(s);
  if (m.breaks == 0) return clipOneLine(s, width, m.width);
  return clipOneLine(withBreaksAsBlanks(s), width, m.width + m.breaks);
}

// padRight of a cleanLine result, using the width already known.
std::string padClipped(Clipped c, int width) {
  if (width <= 0) return {};
  if (c.width < width) {
    c.text.append(static_cast<std::size_t>(width - c.width), ' ');
    return std::move(c.text);
  }
  if (c.width > width) return cleanLine(c.text, width);
  return std::move(c.text);
}

// fitLine of `s`, whose measure is `m`, for width > 0.
std::string fitMeasured(std::string_view s, int width, const Measure& m, Marquee marquee) {
  if (marquee.on && m.width > width) {
    const std::string window = marqueeLine(s, width, marquee.frame);
    return padClipped(clipOneLine(window, width, displayWidth(window)), width);
  }
  if (m.breaks == 0) return padClipped(clipOneLine(s, width, m.width), width);
  return padClipped(clipOneLine(withBreaksAsBlanks(s), width, m.width + m.breaks), width);
}

}  // namespace

int runeWidth(char32_t r) { return columns(r); }

std::size_t ansiSequenceLength(std::string_view s, std::size_t pos) {
  if (pos + 1 >= s.size() || s[pos] != kEsc || s[pos + 1] != '[') return 0;
  std::size_t i = pos + 2;
  while (i < s.size() && isSequenceParameter(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && isAsciiLetter(static_cast<unsigned char>(s[i]))) return i + 1 - pos;
  return 0;
}

int displayWidth(std::string_view s) { return measure(s).width; }

std::string stripANSI(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t next = s.find(kEsc, i);
    if (next == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, next - i));
    const std::size_t len = ansiSequenceLength(s, next);
    if (len == 0) {
      out.push_back(kEsc);
      i = next + 1;
    } else {
      i = next + len;
    }
  }
  return out;
}

std::string cleanLine(std::string_view s, int width) { return clip(s, width).text; }

std::string cleanLineANSI(std::string_view s, int width) {
  return clipStyled(s, width, displayWidth(s)).text;
}

std::string padRight(std::string_view s, int width) {
  if (width <= 0) return {};
  const int w = displayWidth(s);
  if (w < width) {
    std::string out;
    out.reserve(s.size() + static_cast<std::size_t>(width - w));
    out.append(s);
    out.append(static_cast<std::size_t>(width - w), ' ');
    return out;
  }
  // Clipping may end a column short where a wide character meets the edge.
  Clipped c = clip(s, width);
  if (c.width < width) c.text.append(static_cast<std::size_t>(width - c.width), ' ');
  return std::move(c.text);
}

std::string padColumns(std::string_view s, int width) {
  std::string out(s);
  const int w = displayWidth(s);
  if (w < width) out.append(static_cast<std::size_t>(width - w), ' ');
  return out;
}

std::string fitLine(std::string_view s, int width, Marquee marquee) {
  if (width <= 0) return {};
  const Measure m = measure(s);
  // A line of exactly `width` columns without line breaks is its own fitting:
  // it is not too wide for the marquee, and clipping and padding keep it.
  if (m.width == width && m.breaks == 0) return std::string(s);
  return fitMeasured(s, width, m, marquee);
}

void appendFitLine(std::string& out, std::string_view s, int width, Marquee marquee) {
  if (width <= 0) return;
  const Measure m = measure(s);
  if (m.breaks == 0 && m.width <= width) {
    // What fitLine gives for such a line, without the copy: the text itself
    // (no marquee, nothing to clip) and the blanks of the missing columns.
    out.append(s);
    out.append(static_cast<std::size_t>(width - m.width), ' ');
    return;
  }
  out.append(fitMeasured(s, width, m, marquee));
}

std::string sliceVisible(std::string_view s, int start, int width) {
  int end = 0;
  int copied = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const base::DecodedRune d = runeAt(s, i);
    const int rw = columns(d.rune);
    end += rw;
    if (end > start) break;
    i += d.size;
  }
  const std::size_t from = i;
  while (i < s.size()) {
    const base::DecodedRune d = runeAt(s, i);
    const int rw = columns(d.rune);
    if (copied + rw > width) break;
    copied += rw;
    i += d.size;
  }
  return std::string(s.substr(from, i - from));
}

std::string cutColumns(std::string_view s, int start, int width) {
  std::string out;
  if (width <= 0) return out;
  start = std::max(start, 0);
  const int end = start + width;
  // The sequences since the last reset before the first cell copied: what is
  // in force there.
  std::string before;
  bool open = false;
  bool inside = false;
  const auto enter = [&] {
    if (inside) return;
    inside = true;
    out.append(before);
    open = !before.empty();
  };
  int col = 0;
  // Whether the last character passed was copied whole: a mark of no column
  // after it goes with it, whichever side of the cut it falls on.
  bool copiedLast = false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (col >= end) {
      // Past the last cell only the marks of the last character copied.
      if (!copiedLast || ansiSequenceLength(s, i) > 0) break;
      const base::DecodedRune d = runeAt(s, i);
      if (columns(d.rune) != 0) break;
      out.append(s.substr(i, d.size));
      i += d.size;
      continue;
    }
    if (const std::size_t len = ansiSequenceLength(s, i); len > 0) {
      const std::string_view seq = s.substr(i, len);
      const bool reset = seq == kReset || seq == "\x1b[m";
      if (!inside) {
        if (reset) {
          before.clear();
        } else {
          before.append(seq);
        }
      } else {
        enter();
        out.append(seq);
        open = !reset;
      }
      i += len;
      continue;
    }
    const base::DecodedRune d = runeAt(s, i);
    const int rw = columns(d.rune);
    if (rw == 0) {
      if (copiedLast) out.append(s.substr(i, d.size));
    } else if (col < start && col + rw <= start) {
      col += rw;
      copiedLast = false;
    } else if (col < start) {
      // The right half of a wide character that starts left of the cut.
      enter();
      out.append(static_cast<std::size_t>(col + rw - start), ' ');
      col += rw;
      copiedLast = false;
    } else if (col + rw > end) {
      // A wide character whose right half lies past the cut.
      enter();
      out.append(static_cast<std::size_t>(end - col), ' ');
      col = end;
      copiedLast = false;
    } else {
      enter();
      out.append(s.substr(i, d.size));
      col += rw;
      copiedLast = true;
    }
    i += d.size;
  }
  enter();
  if (col < end) out.append(static_cast<std::size_t>(end - std::max(col, start)), ' ');
  if (open) out.append(kReset);
  return out;
}

namespace {

// The blanks between the end of a scrolling line and its start again.
int marqueeGap(int width) { return std::max(width / 4, 3); }

}  // namespace

std::string marqueeLine(std::string_view s, int width, int frame) {
  if (width <= 0) return {};
  std::string text = stripANSI(s);
  std::replace_if(text.begin(), text.end(), isLineBreak, ' ');
  const int w = displayWidth(text);
  if (w <= width) return text;
  if (width < 2) return cleanLine(text, 1);
  const int gap = marqueeGap(width);
  const int period = w + gap;
  std::string twice;
  twice.reserve(2 * (text.size() + static_cast<std::size_t>(gap)));
  for (int k = 0; k < 2; ++k) {
    twice.append(text);
    twice.append(static_cast<std::size_t>(gap), ' ');
  }
  return sliceVisible(twice, frame % period, width);
}

std::vector<Span> shownSpans(int lineWidth, int width, Marquee marquee, Span span) {
  std::vector<Span> out;
  const auto clip = [&out](int from, int to, int limit) {
    from = std::max(from, 0);
    to = std::min(to, limit);
    if (from < to) out.push_back(Span{from, to - from});
  };
  if (width <= 0) return out;
  if (lineWidth <= width) {
    clip(span.from, span.from + span.width, width);
  } else if (!marquee.on) {
    clip(span.from, span.from + span.width, width - 1);  // the last column holds the ellipsis
  } else if (width >= 2 && marquee.frame >= 0) {
    const int period = lineWidth + marqueeGap(width);
    const int start = marquee.frame % period;
    for (int copy = 0; copy < 2; ++copy) {
      const int from = span.from + copy * period - start;
      clip(from, from + span.width, width);
    }
  }
  return out;
}

std::vector<std::string> fillBody(const std::vector<std::string>& lines, int width, int height,
                                  Marquee marquee) {
  std::vector<std::string> out;
  if (height <= 0) return out;
  out.reserve(static_cast<std::size_t>(height));
  for (int i = 0; i < height; ++i) {
    const auto idx = static_cast<std::size_t>(i);
    out.push_back(fitLine(idx < lines.size() ? std::string_view(lines[idx]) : std::string_view(),
                          width, marquee));
  }
  return out;
}

void fillBodyInPlace(std::vector<std::string>& lines, int width, int height, Marquee marquee) {
  if (height <= 0) {
    lines.clear();
    return;
  }
  // The lines past the given ones start empty, as fillBody's blank lines do.
  lines.resize(static_cast<std::size_t>(height));
  for (std::string& line : lines) {
    if (width <= 0) {
      line.clear();
      continue;
    }
    const Measure m = measure(line);
    if (m.breaks == 0 && m.width <= width) {
      // fitLine keeps such a line and pads it (see appendFitLine).
      line.append(static_cast<std::size_t>(width - m.width), ' ');
    } else {
      line = fitMeasured(line, width, m, marquee);
    }
  }
}

std::vector<std::string> limitRawLines(const std::vector<std::string>& lines, int n) {
  if (n < 1) return {};
  const std::size_t count = std::min(lines.size(), static_cast<std::size_t>(n));
  return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace tarn::tui::draw
