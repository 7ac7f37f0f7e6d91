// Display-width measurement, clipping, padding and the marquee.
//
// Escape sequences are recognised by a hand-written scanner instead of a
// regular-expression engine: ansiSequenceLength accepts exactly the texts the
// pattern "\x1b\[[0-9;?]*[A-Za-z]" matches. The character class and the final
// letter are disjoint, so the greedy run of the class has a single way to
// match and no backtracking is ever needed; scanning left to right and
// resuming after each match removes the same leftmost matches as a global
// replacement with the pattern would.

#include "tui/text.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace tarn::tui {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kReset = "\x1b[0m";

// The marquee setting; see setMarquee. Only the thread composing a frame
// touches it, so it needs no synchronisation.
MarqueeState gMarquee;

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isSequenceParameter(unsigned char c) { return (c >= '0' && c <= '9') || c == ';' || c == '?'; }

// One code point of `s` at `pos`: its value and byte length. ASCII takes the
// short way; everything else follows Go's decoding (invalid bytes are U+FFFD,
// one byte each).
base::DecodedRune runeAt(std::string_view s, std::size_t pos) {
  const auto b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) return {b, 1};
  return base::decodeRune(s.substr(pos));
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// Width of a text that holds no escape sequence at all, with line feeds and
// carriage returns counted as the blank they become when `breaksAsBlank`.
int plainWidth(std::string_view s, bool breaksAsBlank) {
  int w = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b >= 0x20 && b < 0x7F) {
        ++w;
      } else if (breaksAsBlank && (b == '\n' || b == '\r')) {
        ++w;
      }
      ++i;
      continue;
    }
    const base::DecodedRune d = base::decodeRune(s.substr(i));
    w += runeWidth(d.rune);
    i += d.size;
  }
  return w;
}

// Width of any text, optionally counting line breaks as blanks. Removing the
// sequences first matters: the bytes on both sides of a sequence may join into
// one code point once it is gone. Line breaks are neither parameter bytes nor
// UTF-8 continuation bytes, so turning them into blanks changes no match and
// no decoding; only their own width changes.
int measure(std::string_view s, bool breaksAsBlank) {
  if (s.find(kEsc) == std::string_view::npos) return plainWidth(s, breaksAsBlank);
  thread_local std::string scratch;
  scratch.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t next = s.find(kEsc, i);
    if (next == std::string_view::npos) {
      scratch.append(s.substr(i));
      break;
    }
    scratch.append(s.substr(i, next - i));
    const std::size_t len = ansiSequenceLength(s, next);
    if (len == 0) {
      scratch.push_back(kEsc);
      i = next + 1;
    } else {
      i = next + len;
    }
  }
  return plainWidth(scratch, breaksAsBlank);
}

std::string withBreaksAsBlanks(std::string_view s) {
  std::string out(s);
  std::replace_if(out.begin(), out.end(), isLineBreak, ' ');
  return out;
}

std::string clipStyled(std::string_view s, int width, int w);

// cleanLine for a text already on one line whose width is `w`.
std::string clipOneLine(std::string_view s, int width, int w) {
  if (width <= 0) return {};
  if (s.find("\x1b[") != std::string_view::npos) return clipStyled(s, width, w);
  if (w <= width) return std::string(s);
  if (width == 1) return std::string(s.substr(0, runeAt(s, 0).size));
  std::string out;
  out.reserve(static_cast<std::size_t>(width) + kEllipsis.size() + 8);
  int sum = 0;
  for (std::size_t i = 0; i < s.size();) {
    const base::DecodedRune d = runeAt(s, i);
    const int rw = runeWidth(d.rune);
    if (sum + rw > width - 1) break;
    sum += rw;
    out.append(s.substr(i, d.size));
    i += d.size;
  }
  out.append(kEllipsis);
  return out;
}

// padRight of a clipped text whose width is already known, so that the text
// is measured only once on the way through fitLine.
std::string padKnown(std::string text, int w, int width) {
  if (width <= 0) return {};
  if (w < width) {
    text.append(static_cast<std::size_t>(width - w), ' ');
    return text;
  }
  // A clipped text is never wider than `width`; only the width-1 case of a
  // leading two-column character gets here, and it stays as it is.
  return text;
}

}  // namespace

int runeWidth(char32_t r) {
  if (r < 32 || (r >= 127 && r <= 159)) return 0;
  if (r <= 0x10FF) return 1;
  if (r <= 0x115F) return 2;
  if (r == 0x2329 || r == 0x232A) return 2;
  if (r >= 0x2E80 && r <= 0xA4CF) return 2;
  if (r >= 0xAC00 && r <= 0xD7A3) return 2;
  if (r >= 0xF900 && r <= 0xFAFF) return 2;
  if (r >= 0xFE10 && r <= 0xFE19) return 2;
  if (r >= 0xFE30 && r <= 0xFE6F) return 2;
  if (r >= 0xFF00 && r <= 0xFF60) return 2;
  if (r >= 0xFFE0 && r <= 0xFFE6) return 2;
  if (r >= 0x1F300 && r <= 0x1FAFF) return 2;
  return 1;
}

std::size_t ansiSequenceLength(std::string_view s, std::size_t pos) {
  if (pos + 1 >= s.size() || s[pos] != kEsc || s[pos + 1] != '[') return 0;
  std::size_t i = pos + 2;
  while (i < s.size() && isSequenceParameter(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && isAsciiLetter(static_cast<unsigned char>(s[i]))) return i + 1 - pos;
  return 0;
}

int displayWidth(std::string_view s) { return measure(s, false); }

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

std::string cleanLine(std::string_view s, int width) {
  if (width <= 0) return {};
  const int w = measure(s, true);
  if (std::find_if(s.begin(), s.end(), isLineBreak) == s.end()) return clipOneLine(s, width, w);
  return clipOneLine(withBreaksAsBlanks(s), width, w);
}

std::string cleanLineANSI(std::string_view s, int width) {
  return clipStyled(s, width, displayWidth(s));
}

namespace {

// cleanLineANSI of a text whose display width `w` is already known.
std::string clipStyled(std::string_view s, int width, int w) {
  if (w <= width) return std::string(s);
  if (width < 2) return {};
  std::string out;
  out.reserve(s.size() + kEllipsis.size() + kReset.size());
  bool copiedSequence = false;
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
        out.append(s.substr(i, j + 1 - i));
        copiedSequence = true;
        i = j + 1;
        continue;
      }
      noLetterFrom = i + 2;
    }
    const base::DecodedRune d = runeAt(s, i);
    sum += runeWidth(d.rune);
    if (sum > width - 1) break;
    out.append(s.substr(i, d.size));
    i += d.size;
  }
  out.append(kEllipsis);
  if (copiedSequence) out.append(kReset);
  return out;
}

}  // namespace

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
  return cleanLine(s, width);
}

std::string fitLine(std::string_view s, int width) {
  if (width <= 0) return {};
  const MarqueeState m = gMarquee;
  std::string clipped;
  int w = 0;
  if (m.enabled && displayWidth(s) > width) {
    const std::string window = marqueeLine(s, width, m.frame);
    w = measure(window, true);
    clipped = clipOneLine(window, width, w);
  } else {
    w = measure(s, true);
    if (std::find_if(s.begin(), s.end(), isLineBreak) == s.end()) {
      clipped = clipOneLine(s, width, w);
    } else {
      clipped = clipOneLine(withBreaksAsBlanks(s), width, w);
    }
  }
  if (w > width) w = displayWidth(clipped);
  return padKnown(std::move(clipped), w, width);
}

std::string sliceVisible(std::string_view s, int start, int width) {
  int end = 0;
  int copied = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const base::DecodedRune d = runeAt(s, i);
    const int rw = runeWidth(d.rune);
    end += rw;
    if (end > start) break;
    i += d.size;
  }
  const std::size_t from = i;
  while (i < s.size()) {
    const base::DecodedRune d = runeAt(s, i);
    const int rw = runeWidth(d.rune);
    if (copied + rw > width) break;
    copied += rw;
    i += d.size;
  }
  return std::string(s.substr(from, i - from));
}

std::string marqueeLine(std::string_view s, int width, int frame) {
  if (width <= 0) return {};
  std::string text = stripANSI(s);
  std::replace_if(text.begin(), text.end(), isLineBreak, ' ');
  const int w = plainWidth(text, false);
  if (w <= width) return text;
  if (width < 2) return cleanLine(text, 1);
  const int gap = std::max(width / 4, 3);
  const int period = w + gap;
  std::string twice;
  twice.reserve(2 * (text.size() + static_cast<std::size_t>(gap)));
  for (int k = 0; k < 2; ++k) {
    twice.append(text);
    twice.append(static_cast<std::size_t>(gap), ' ');
  }
  return sliceVisible(twice, frame % period, width);
}

void setMarquee(int frame, bool enabled) { gMarquee = MarqueeState{frame, enabled}; }

MarqueeState marqueeState() { return gMarquee; }

std::vector<std::string> fillBody(const std::vector<std::string>& lines, int width, int height) {
  std::vector<std::string> out;
  if (height <= 0) return out;
  out.reserve(static_cast<std::size_t>(height));
  for (int i = 0; i < height; ++i) {
    const auto idx = static_cast<std::size_t>(i);
    out.push_back(fitLine(idx < lines.size() ? std::string_view(lines[idx]) : std::string_view(), width));
  }
  return out;
}

std::vector<std::string> limitRawLines(const std::vector<std::string>& lines, int n) {
  if (n < 1) return {};
  const std::size_t count = std::min(lines.size(), static_cast<std::size_t>(n));
  return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace tarn::tui
