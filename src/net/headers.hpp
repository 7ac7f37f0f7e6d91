#pragma once
// Checks on header lines and on the names and values that go into them.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tarn::net {

// True when the line holds no line break or NUL, which would end the header
// early and let a value smuggle in lines of its own.
bool headerLineIsSafe(std::string_view line);

// True when `name` is an HTTP token (RFC 9110: letters, digits and
// !#$%&'*+-.^_`|~), the only form a header name may take.
bool isHeaderName(std::string_view name);

// How an error names a header whose name is not a token: the name up to its
// first character that cannot be in one, then "…" when cut there. A user
// who typed "=" or a blank for the colon has the value after it, and an
// error message must not carry that.
std::string shownHeaderName(std::string_view name);

// True when `text` holds a control character (below 0x20, or DEL).
bool hasControl(std::string_view text);

// True when one of `lines` ("Name: value") has the name `name`, compared
// without regard to ASCII letter case.
bool hasHeader(const std::vector<std::string>& lines, std::string_view name);

}  // namespace tarn::net
