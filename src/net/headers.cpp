/*
 * Character-level checks for header lines, names and values. The name checks share one token test;
 * the lookup compares lowercased names.
 */
#include "net/headers.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace tarn::net {

bool headerLineIsSafe(std::string_view line) {
  // The length is given because a view made from the bare literal would end before the NUL.
  return line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

namespace {

bool isTokenChar(char c) {
  constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kMarks.find(c) != std::string_view::npos;
}

}  // namespace

bool isHeaderName(std::string_view name) {
  // The empty name needs its own test, since all_of is true for an empty range.
  return !name.empty() && std::all_of(name.begin(), name.end(), isTokenChar);
}

std::string shownHeaderName(std::string_view name) {
  const auto bad = std::find_if_not(name.begin(), name.end(), isTokenChar);
  if (bad == name.end()) return base::quote(name);
  // "X-Key=abc" is shown as "X-Key…".
  return base::quote(std::string(name.substr(0, static_cast<std::size_t>(bad - name.begin()))) +
                     "…");
}

bool hasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters.
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
  });
}

bool hasHeader(const std::vector<std::string>& lines, std::string_view name) {
  const std::string lower = base::toLowerAscii(name);
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    const auto colon = line.find(':');
    return colon != std::string::npos && base::toLowerAscii(line.substr(0, colon)) == lower;
  });
}

}  // namespace tarn::net
