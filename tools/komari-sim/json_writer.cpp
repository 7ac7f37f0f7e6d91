/*
 * Builds JSON text in one growing string and places the commas itself. Keys, values and opening
 * brackets first pass through separate(), which consults first_, a stack with one flag per open
 * container, and afterKey_, set between a key and its value. The caller must pair begin and end
 * calls and give each object member a key. take() hands over the text and resets the writer.
 */
#include "json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace komari_sim {

JsonWriter::JsonWriter(size_t reserve) { out_.reserve(reserve); }

// For [1,2], beginArray() pushes true; 1 finds it and clears it, 2 finds false and gets the comma.
// At top level the stack is empty, so nothing is written.
void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) {
      out_.push_back(',');
    }
    first_.back() = false;
  }
}

JsonWriter& JsonWriter::beginObject() {
  separate();
  out_.push_back('{');
  // Must follow separate(), which marks this object as an element of the enclosing container.
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  out_.push_back('}');
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  separate();
  out_.push_back('[');
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  out_.push_back(']');
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  appendJsonString(out_, name);
  out_.push_back(':');
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  separate();
  appendJsonString(out_, text);
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t n) {
  separate();
  // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
  // of room.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  (void)ec;
  out_.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::value(double x) {
  separate();
  if (!std::isfinite(x)) {
    // JSON has no NaN or infinity; the server would refuse to encode them.
    out_.push_back('0');
    return *this;
  }
  char buf[64];
  const double ax = std::fabs(x);
  // Like Go's encoder: plain decimals in the everyday range, exponents outside.
  const auto fmt = (ax != 0 && (ax < 1e-6 || ax >= 1e21)) ? std::chars_format::scientific
                                                          : std::chars_format::fixed;
  // Without a precision, to_chars writes the shortest digits that read back as the same double:
  // 5.99 stays 5.99.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, fmt);
  if (ec != std::errc()) {
    out_.push_back('0');
    return *this;
  }
  out_.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
  separate();
  out_.append(b ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_.append("null");
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  // The text goes in unescaped and counts as one element, so it must be a single complete JSON
  // value.
  separate();
  out_.append(json);
  return *this;
}

std::string JsonWriter::take() {
  std::string s = std::move(out_);
  // A moved-from string has unspecified content, so it is cleared before reuse.
  out_.clear();
  first_.clear();
  afterKey_ = false;
  return s;
}

namespace {

// Bytes that cannot be copied as they are: control characters, the quote,
// the backslash, <, > and &, and 0xE2, the lead byte of U+2028 and U+2029.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<size_t>(c)] = true;
  for (unsigned char c : {'"', '\\', '<', '>', '&'}) t[c] = true;
  t[0xE2] = true;
  return t;
}();

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* run = p;
    while (p < end && !kSpecial[static_cast<unsigned char>(*p)]) ++p;
    out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case 0xE2:
        // U+2028 and U+2029 break JavaScript string literals; Go escapes them.
        if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80 &&
            (static_cast<unsigned char>(p[2]) == 0xA8 ||
             static_cast<unsigned char>(p[2]) == 0xA9)) {
          out.append(static_cast<unsigned char>(p[2]) == 0xA8 ? "\\u2028" : "\\u2029");
          p += 3;
          continue;
        }
        // Other characters with this lead byte stay as they are: for "€" (E2 82 AC) this copies
        // E2, and the next run takes the rest.
        out.push_back(*p);
        break;
      default: {
        const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
        out.append(u, 6);
      }
    }
    ++p;
  }
  out.push_back('"');
}

}  // namespace komari_sim
