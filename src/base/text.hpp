#pragma once
// Text helpers shared by every layer: Go-style %q quoting and field padding
// whose widths count code points, as the program's formats do.

#include <cstddef>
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

}  // namespace tarn::base
