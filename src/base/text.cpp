/*
 * Walks byte strings as UTF-8, one code point at a time. decodeRune() is the shared step: it gives
 * a code point with its length, or U+FFFD with length 1 for a bad byte, so a loop that drops that
 * many bytes moves on whatever the input holds. Quoting, counting, trimming, lower-casing and
 * control cleaning build on it, and each settles for itself what becomes of bad bytes. ASCII
 * lower-casing, joining and size texts need no decoding.
 */
#include "base/text.hpp"

#include <cstdint>

namespace tarn::base {
namespace {

constexpr char32_t kRuneError = 0xFFFD;
constexpr char kLowerHex[] = "0123456789abcdef";

// Continuation bytes have the top bits 10, so masking with 0xC0 leaves 0x80 for 0x80 to 0xBF.
bool isContinuation(unsigned char b) { return (b & 0xC0U) == 0x80U; }

// Picks the shortest form by range, then puts six bits in each continuation byte. U+10428 takes
// the last branch and becomes F0 90 90 A8. The value is not checked, so callers must pass a real
// code point.
void appendUTF8(std::string& out, char32_t r) {
  const auto c = static_cast<std::uint32_t>(r);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0U | (c >> 6)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0U | (c >> 12)));
    out.push_back(static_cast<char>(0x80U | ((c >> 6) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  } else {
    out.push_back(static_cast<char>(0xF0U | (c >> 18)));
    out.push_back(static_cast<char>(0x80U | ((c >> 12) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | ((c >> 6) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  }
}

// Appends `digits` lower-case hexadecimal digits of `v` after `prefix`.
void appendHex(std::string& out, const char* prefix, std::uint32_t v, int digits) {
  out += prefix;
  // Goes from the highest digit down, so leading zeros are kept: 0x1B with two digits gives 1 at
  // shift 4, then b at shift 0.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(kLowerHex[(v >> shift) & 0xFU]);
  }
}

// The white space of Unicode's White_Space property, as unicode.IsSpace.
bool isSpace(char32_t r) {
  switch (r) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+200B, the zero-width space, lies just past this range and so is not trimmed.
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Size in bytes of the last code point of `s` (not empty), as
// utf8.DecodeLastRuneInString finds it: an invalid tail counts one byte.
std::size_t lastRuneSize(std::string_view s) {
  // Look back at most four bytes for a lead byte whose decode covers exactly
  // the tail; otherwise the last byte stands alone.
  const std::size_t n = s.size();
  // A last byte that is no continuation is either ASCII or a lead byte lacking its tail; both
  // count as one byte.
  if (!isContinuation(static_cast<unsigned char>(s[n - 1]))) return 1;
  for (std::size_t len = 2; len <= 4 && len <= n; ++len) {
    const auto b = static_cast<unsigned char>(s[n - len]);
    if (isContinuation(b)) continue;
    const DecodedRune d = decodeRune(s.substr(n - len));
    // The decode must end exactly at the end of the string. For E3 80 it fails with size 1, not 2,
    // so the 80 stands alone; for C3 A9 80 it covers two bytes of three, with the same result.
    return d.size == len ? len : 1;
  }
  // Reached when the bytes looked at were all continuations, with no lead byte among them.
  return 1;
}

}  // namespace

DecodedRune decodeRune(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t need = 0;
  char32_t r = 0;
  // Bounds for the first continuation byte only; some lead bytes narrow them below, and later
  // bytes take the full 0x80 to 0xBF.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  // 0xC0 and 0xC1 could only begin overlong forms, so they fall to the error branch along with
  // lone continuations and bytes above 0xF4.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    r = b0 & 0x1FU;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    r = b0 & 0x0FU;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    r = b0 & 0x07U;
    if (b0 == 0xF0) lo = 0x90;  // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return {kRuneError, 1};
  }
  // Must come before the loop, which reads s[1] to s[need] unchecked.
  if (s.size() < need + 1) return {kRuneError, 1};
  for (std::size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (i == 1 ? (b < lo || b > hi) : !isContinuation(b)) return {kRuneError, 1};
    // Each byte adds six bits: E6 9D B1 goes from 0x6 to 0x19D to 0x6771.
    r = (r << 6) | (b & 0x3FU);
  }
  return {r, need + 1};
}

std::string quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  while (!s.empty()) {
    const DecodedRune d = decodeRune(s);
    // U+FFFD properly written takes three bytes, so the size tells it from a decoding error.
    const bool invalid = d.rune == kRuneError && d.size == 1;
    if (invalid) {
      appendHex(out, "\\x", static_cast<unsigned char>(s[0]), 2);
      s.remove_prefix(1);
      continue;
    }
    const char32_t r = d.rune;
    if (r == U'"' || r == U'\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(r));
    } else if (isPrint(r)) {
      out.append(s.substr(0, d.size));
    } else {
      switch (r) {
        case U'\a':
          out += "\\a";
          break;
        case U'\b':
          out += "\\b";
          break;
        case U'\f':
          out += "\\f";
          break;
        case U'\n':
          out += "\\n";
          break;
        case U'\r':
          out += "\\r";
          break;
        case U'\t':
          out += "\\t";
          break;
        case U'\v':
          out += "\\v";
          break;
        default:
          if (r < U' ' || r == 0x7F) {
            appendHex(out, "\\x", static_cast<std::uint32_t>(r), 2);
          } else if (r < 0x10000) {
            appendHex(out, "\\u", static_cast<std::uint32_t>(r), 4);
          } else {
            appendHex(out, "\\U", static_cast<std::uint32_t>(r), 8);
          }
      }
    }
    s.remove_prefix(d.size);
  }
  out.push_back('"');
  return out;
}

std::size_t codePointCount(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    s.remove_prefix(decodeRune(s).size);
    ++n;
  }
  return n;
}

std::string padRightCodePoints(std::string_view s, std::size_t width) {
  std::string out(s);
  const std::size_t n = codePointCount(s);
  // The test also keeps the unsigned subtraction from wrapping when the text is longer than the
  // width.
  if (n < width) out.append(width - n, ' ');
  return out;
}

std::string padLeftCodePoints(std::string_view s, std::size_t width) {
  const std::size_t n = codePointCount(s);
  std::string out;
  if (n < width) out.assign(width - n, ' ');
  out.append(s);
  return out;
}

// The result is a view into the caller's bytes and is valid only as long as they are. Text that is
// all blank is used up by the first loop, so the second does not run.
std::string_view trimSpace(std::string_view s) {
  while (!s.empty()) {
    const DecodedRune d = decodeRune(s);
    if (d.rune == kRuneError && d.size == 1) break;
    if (!isSpace(d.rune)) break;
    s.remove_prefix(d.size);
  }
  while (!s.empty()) {
    const std::size_t size = lastRuneSize(s);
    const DecodedRune d = decodeRune(s.substr(s.size() - size));
    if (d.rune == kRuneError && d.size == 1) break;
    if (!isSpace(d.rune)) break;
    s.remove_suffix(size);
  }
  return s;
}

std::string toLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string join(std::span<const std::string_view> words, std::string_view separator,
                 std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // With a, b and c, i = 1 takes the separator and i = 2 takes last; with two words only last
    // appears.
    if (i > 0) out += i + 1 == words.size() ? last : separator;
    out += words[i];
  }
  return out;
}

std::string join(std::span<const std::string_view> words, std::string_view separator) {
  return join(words, separator, separator);
}

std::string toLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const DecodedRune d = decodeRune(s);
    const char32_t low = toLowerRune(d.rune);
    // Unchanged code points and bad bytes are copied as they came; encoding a bad byte's U+FFFD
    // would turn one byte into three.
    if ((d.rune == kRuneError && d.size == 1) || low == d.rune) {
      out.append(s.substr(0, d.size));
    } else {
      appendUTF8(out, low);
    }
    s.remove_prefix(d.size);
  }
  return out;
}

std::string cleanControl(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const DecodedRune d = decodeRune(s);
    const bool invalid = d.rune == kRuneError && d.size == 1;
    const char32_t r = d.rune;
    if (invalid) {
      // A stray byte 0x80-0x9F is a C1 control (0x9B is CSI) to a terminal
      // that reads 8-bit controls; other invalid bytes are kept.
      const auto byte = static_cast<unsigned char>(s[0]);
      // Bad bytes are at least 0x80, so the upper bound alone picks out 0x80 to 0x9F.
      out.push_back(byte <= 0x9F ? '?' : s[0]);
    } else if (r == U'\n' || r == U'\r') {
      out.push_back(' ');
    } else if (r < U' ' || (r >= 0x7F && r <= 0x9F) || isBidiControl(r)) {
      out.push_back('?');
    } else {
      out.append(s.substr(0, d.size));
    }
    s.remove_prefix(d.size);
  }
  return out;
}

std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = kKiB * kKiB;
  // The lower bound keeps 0, which is divisible by everything, from reading "0 MiB". 1 MiB + 1024
  // fails the remainder test and becomes "1025 KiB" below.
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace tarn::base
