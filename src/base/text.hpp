#pragma once
// Text helpers shared by every layer: Go-style %q quoting and field padding
// whose widths count code points, as the program's formats do.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarn::base {

// Returns `s` in double quotes with backslash escapes for quotes, backslashes
// and control characters, \x escapes for bytes that are not valid UTF-8, and
// printable Unicode kept as it is (the %q verb).
std::string quote(std::string_view s);

// Number of code points in `s`; each byte that is not part of valid UTF-8
// counts as one.
std::size_t codePointCount(std::string_view s);

// `s` followed by blanks up to `width` code points (%-*s); longer text is kept whole.
std::string padRightCodePoints(std::string_view s, std::size_t width);
// Blanks followed by `s` up to `width` code points (%*s).
std::string padLeftCodePoints(std::string_view s, std::size_t width);

// `s` without leading and trailing white space (Unicode white space, as Go's
// strings.TrimSpace).
std::string_view trimSpace(std::string_view s);

// ASCII lower-casing.
std::string toLowerAscii(std::string_view s);

// The words joined by `separator`, the last two by `last`: "a, b or c" for
// the words a, b and c, ", " and " or ".
std::string join(std::span<const std::string_view> words, std::string_view separator,
                 std::string_view last);
// The words joined by `separator`.
std::string join(std::span<const std::string_view> words, std::string_view separator);

// One decoded code point and the number of bytes it took. Invalid UTF-8
// (bad lead or continuation bytes, overlong forms, surrogates, values past
// U+10FFFF, a truncated sequence) decodes as U+FFFD with a size of 1.
struct DecodedRune {
  char32_t rune;
  std::size_t size;
};
// Decodes the code point at the start of `s`; `s` must not be empty.
DecodedRune decodeRune(std::string_view s);

// True for letters, marks, numbers, punctuation, symbols and the ASCII space:
// what %q keeps as it is.
bool isPrint(char32_t r);

// The blocks of 256 code points below U+10000 that hold one of isZeroWidth,
// one bit each, and the search of its whole table (unicode_tables.cpp).
extern const std::array<std::uint64_t, 4> kZeroWidthBlocks;
bool isZeroWidthListed(char32_t r);

// True for the code points that take no column on a terminal: combining
// marks, and format characters such as the zero-width space and joiners, the
// variation selectors and the bidi controls (the soft hyphen takes one).
// Inline, so that the width of most text (Latin, CJK, box drawing) is
// settled by one bit.
inline bool isZeroWidth(char32_t r) {
  if (r < 0x10000) {
    const auto block = static_cast<std::uint32_t>(r) >> 8;
    if (((kZeroWidthBlocks[block / 64] >> (block % 64)) & 1U) == 0) return false;
  }
  return isZeroWidthListed(r);
}

// True for the controls of bidirectional text that reorder what follows them
// on a terminal: the embeddings, overrides and isolates U+202A-U+202E and
// U+2066-U+2069, and the marks U+200E, U+200F and U+061C.
constexpr bool isBidiControl(char32_t r) {
  return r == 0x061C || r == 0x200E || r == 0x200F || (r >= 0x202A && r <= 0x202E) ||
         (r >= 0x2066 && r <= 0x2069);
}

// The simple lower-case mapping of one code point (itself when it has none).
char32_t toLowerRune(char32_t r);
// `s` with every code point lower-cased by toLowerRune, as Go's
// strings.ToLower; bytes that are not valid UTF-8 are kept.
std::string toLower(std::string_view s);

// `s` with C0 control characters (except line feed and carriage return), DEL,
// the C1 controls U+0080 to U+009F and the bidi controls (isBidiControl)
// replaced by "?", and line feed and carriage return replaced by a blank; so
// is each stray byte 0x80 to 0x9F that is not part of valid UTF-8 (an 8-bit
// C1 control); everything else, including other invalid UTF-8, is kept. Makes
// server texts safe to print on a terminal.
std::string cleanControl(std::string_view s);

// A size limit as messages show it: "256 MiB", "16 KiB", or "100 bytes" when
// it is not a whole number of either.
std::string sizeText(std::size_t bytes);

}  // namespace tarn::base
