#include "tui/console/key_decoder.hpp"

#include <charconv>
#include <optional>

namespace tarn::tui::console {
namespace {

constexpr char kEsc = 27;

bool isParameter(unsigned char b) { return b >= 0x30 && b <= 0x3f; }
bool isIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2f; }
bool isFinal(unsigned char b) { return b >= 0x40 && b <= 0x7e; }

Key simple(KeyKind kind, int modifiers = 0) {
  Key k;
  k.kind = kind;
  k.modifiers = modifiers;
  return k;
}

// The semicolon-separated numbers of a parameter text; a blank or unreadable
// field reads as 0.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  for (;;) {
    const auto semi = params.find(';');
    const std::string_view field = params.substr(0, semi);
    int v = 0;
    std::from_chars(field.data(), field.data() + field.size(), v);
    out.push_back(v);
    if (semi == std::string_view::npos) return out;
    params.remove_prefix(semi + 1);
  }
}

// The modifier bits of xterm's "1;m" form: m minus one, 0 when absent.
int modifiersOf(const std::vector<int>& n) { return n.size() >= 2 && n[1] > 1 ? n[1] - 1 : 0; }

// A mouse report from its button code and 1-based cell position.
Key mouseKey(int code, int column, int row, bool press) {
  Key k = simple(KeyKind::mouse);
  MouseReport& m = k.mouse;
  m.motion = (code & 32) != 0;
  const int low = code & 3;
  if ((code & 64) != 0) {
    m.button = low == 0   ? MouseButton::wheelUp
               : low == 1 ? MouseButton::wheelDown
                          : MouseButton::other;
  } else {
    m.button = low == 0   ? MouseButton::left
               : low == 1 ? MouseButton::middle
               : low == 2 ? MouseButton::right
                          : MouseButton::other;
  }
  // The old encoding reports every release as button 3.
  m.press = press && ((code & 64) != 0 || low != 3);
  m.column = column > 0 ? column - 1 : 0;
  m.row = row > 0 ? row - 1 : 0;
  return k;
}

// The key of a whole CSI (after "ESC [") or SS3 (after "ESC O") sequence.
Key sequenceKey(bool ss3, std::string_view params, char final) {
  if (!ss3 && !params.empty() && params.front() == '<' && (final == 'M' || final == 'm')) {
    const auto n = numbers(params.substr(1));
    if (n.size() == 3) return mouseKey(n[0], n[1], n[2], final == 'M');
    return simple(KeyKind::other);
  }
  const auto n = numbers(params);
  const int mods = modifiersOf(n);
  // A parameter before the final byte of a cursor key may only be 1 (with a
  // modifier after it).
  if (!params.empty() && n[0] != 1 && final != '~') return simple(KeyKind::other);
  switch (final) {
    case 'A':
      return simple(KeyKind::up, mods);
    case 'B':
      return simple(KeyKind::down, mods);
    case 'C':
      return simple(KeyKind::right, mods);
    case 'D':
      return simple(KeyKind::left, mods);
    case 'H':
      return simple(KeyKind::home, mods);
    case 'F':
      return simple(KeyKind::end, mods);
    case 'P':
      return simple(KeyKind::f1, mods);
    case '~':
      if (ss3) break;
      switch (n[0]) {
        case 1:
        case 7:
          return simple(KeyKind::home, mods);
        case 4:
        case 8:
          return simple(KeyKind::end, mods);
        case 2:
          return simple(KeyKind::insert, mods);
        case 3:
          return simple(KeyKind::del, mods);
        case 5:
          return simple(KeyKind::pageUp, mods);
        case 6:
          return simple(KeyKind::pageDown, mods);
        case 11:
          return simple(KeyKind::f1, mods);
        default:
          break;
      }
      break;
    default:
      break;
  }
  return simple(KeyKind::other);
}

// Bytes of the UTF-8 character a lead byte starts; 0 for a byte that cannot
// start one.
std::size_t utf8Length(unsigned char b) {
  if (b >= 0xc2 && b <= 0xdf) return 2;
  if (b >= 0xe0 && b <= 0xef) return 3;
  if (b >= 0xf0 && b <= 0xf4) return 4;
  return 0;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& out) {
  pending_.append(bytes);
  decode(out, false);
}

void KeyDecoder::flush(std::vector<Key>& out) {
  decode(out, true);
  skip_ = Skip::none;
}

void KeyDecoder::decode(std::vector<Key>& out, bool final) {
  const std::string_view in = pending_;
  const std::size_t n = in.size();
  std::size_t i = 0;
  // Leaves the bytes from `at` waiting for the next read.
  auto wait = [&](std::size_t at) { pending_.erase(0, at); };
  // The rest of an over-long sequence dropped by an earlier read is dropped
  // too, up to and with its final byte, exactly as if it had come whole.
  while (skip_ != Skip::none && i < n) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (skip_ == Skip::parameters && isParameter(c)) {
      ++i;
    } else if (isIntermediate(c)) {
      skip_ = Skip::intermediates;
      ++i;
    } else {
      if (isFinal(c)) ++i;
      skip_ = Skip::none;
    }
  }
  while (i < n) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b != kEsc) {
      if (b < 0x20 || b == 0x7f) {
        Key k = simple(KeyKind::control);
        k.byte = b;
        out.push_back(std::move(k));
        ++i;
        continue;
      }
      if (b < 0x80) {
        Key k = simple(KeyKind::character);
        k.text.assign(1, static_cast<char>(b));
        out.push_back(std::move(k));
        ++i;
        continue;
      }
      const std::size_t len = utf8Length(b);
      if (len == 0) {
        ++i;
        continue;
      }
      if (i + len > n) {
        if (!final) return wait(i);
        i = n;
        break;
      }
      bool whole = true;
      for (std::size_t j = 1; j < len; ++j) {
        const auto c = static_cast<unsigned char>(in[i + j]);
        if (c < 0x80 || c > 0xbf) whole = false;
      }
      if (!whole) {
        ++i;
        continue;
      }
      Key k = simple(KeyKind::character);
      k.text.assign(in.substr(i, len));
      out.push_back(std::move(k));
      i += len;
      continue;
    }

    if (i + 1 >= n) {
      if (!final) return wait(i);
      out.push_back(simple(KeyKind::escape));
      ++i;
      continue;
    }
    const char intro = in[i + 1];
    if (intro != '[' && intro != 'O') {
      // ESC before anything else is Esc; the next byte is a key of its own,
      // which is how Alt with a key arrives.
      out.push_back(simple(KeyKind::escape));
      ++i;
      continue;
    }
    const bool ss3 = intro == 'O';
    std::size_t j = i + 2;
    while (j < n && isParameter(static_cast<unsigned char>(in[j]))) ++j;
    const std::size_t paramsEnd = j;
    while (j < n && isIntermediate(static_cast<unsigned char>(in[j]))) ++j;
    if (j >= n) {
      if (j - i > kMaxSequence) {
        // An endless sequence is dropped, and with it whatever of it follows.
        skip_ = j > paramsEnd ? Skip::intermediates : Skip::parameters;
        i = n;
        break;
      }
      if (!final) return wait(i);
      // Nothing more came: ESC was Esc, and what followed it ordinary keys.
      out.push_back(simple(KeyKind::escape));
      ++i;
      continue;
    }
    const auto last = static_cast<unsigned char>(in[j]);
    if (!isFinal(last)) {
      // A byte that cannot be part of the sequence ends it unfinished; the
      // sequence is dropped and that byte decoded on its own.
      i = j;
      continue;
    }
    if (j - i > kMaxSequence) {
      i = j + 1;  // too long to be a key: dropped whole
      continue;
    }
    const std::string_view params = in.substr(i + 2, paramsEnd - (i + 2));
    if (!ss3 && last == 'M' && j == i + 2) {
      // The old mouse encoding: three bytes of button and position follow.
      if (j + 4 > n) {
        if (!final) return wait(i);
        out.push_back(simple(KeyKind::escape));
        ++i;
        continue;
      }
      const auto at = [&](std::size_t k) { return static_cast<unsigned char>(in[k]) - 32; };
      const int code = at(j + 1);
      out.push_back(mouseKey(code, at(j + 2), at(j + 3), true));
      i = j + 4;
      continue;
    }
    out.push_back(sequenceKey(ss3, params, static_cast<char>(last)));
    i = j + 1;
  }
  pending_.clear();
}

}  // namespace tarn::tui::console
