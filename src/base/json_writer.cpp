/*
 * Builds compact JSON by appending to one string, with a stack of flags that decides where commas
 * go. Values, keys and opening brackets first pass through separate(), which reads and updates the
 * flag of the innermost open container. Closing brackets skip it and pop that flag. String
 * literals are made by appendJSONString, which also works without a writer.
 */
#include "base/json_writer.hpp"

#include <charconv>
#include <cmath>

#include "base/text.hpp"

namespace tarn::base {

// A value right after a key takes no comma, since key() already placed one before the name. For
// [1,2] the flag starts true, so 1 gets no comma and clears it, and 2 then gets one.
void JSONWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) out_.push_back(',');
  first_.back() = false;
}

JSONWriter& JSONWriter::beginObject() {
  separate();
  out_.push_back('{');
  // Pushed only after separate() has marked this object as an element of its parent, so a sibling
  // written after endObject() gets its comma.
  first_.push_back(true);
  return *this;
}

JSONWriter& JSONWriter::endObject() {
  out_.push_back('}');
  first_.pop_back();
  return *this;
}

JSONWriter& JSONWriter::beginArray() {
  separate();
  out_.push_back('[');
  first_.push_back(true);
  return *this;
}

JSONWriter& JSONWriter::endArray() {
  out_.push_back(']');
  first_.pop_back();
  return *this;
}

JSONWriter& JSONWriter::key(std::string_view name) {
  separate();
  appendJSONString(out_, name);
  out_.push_back(':');
  afterKey_ = true;
  return *this;
}

JSONWriter& JSONWriter::text(std::string_view s) {
  separate();
  appendJSONString(out_, s);
  return *this;
}

JSONWriter& JSONWriter::integer(std::int64_t n) {
  separate();
  // The longest value, INT64_MIN, takes 20 characters with its sign, so to_chars cannot run out of
  // room.
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, res.ptr);
  return *this;
}

JSONWriter& JSONWriter::number(double x) {
  separate();
  if (!std::isfinite(x)) {
    out_.push_back('0');
    return *this;
  }
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  out_.append(buf, res.ptr);
  return *this;
}

JSONWriter& JSONWriter::boolean(bool b) {
  separate();
  out_.append(b ? "true" : "false");
  return *this;
}

JSONWriter& JSONWriter::null() {
  separate();
  out_.append("null");
  return *this;
}

void appendJSONString(std::string& out, std::string_view s, JSONEscapes escapes) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto escape = [&out](char32_t r) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(r >> shift) & 0xFU]);
  };
  // Works on single bytes and may stop a run too early but not too late: a byte of 0x7F or above
  // ends it, and the decoded character is then judged below.
  const auto special = [escapes](unsigned char c) {
    return c < 0x20 || c >= 0x7F || c == '"' || c == '\\' ||
           (escapes.html && (c == '<' || c == '>' || c == '&'));
  };
  out.push_back('"');
  while (!s.empty()) {
    // Plain ASCII is by far the most common: copy it in runs.
    std::size_t run = 0;
    while (run < s.size() && !special(static_cast<unsigned char>(s[run]))) ++run;
    out.append(s.substr(0, run));
    s.remove_prefix(run);
    if (s.empty()) break;

    const DecodedRune d = decodeRune(s);
    const char32_t r = d.rune;
    // The size tells a bad byte from a real U+FFFD in the text, which is three bytes long and is
    // copied as it is.
    if (r == 0xFFFD && d.size == 1) {
      out += "\\ufffd";
    } else if (r == U'"') {
      out += "\\\"";
    } else if (r == U'\\') {
      out += "\\\\";
    } else if (escapes.shortBF && r == U'\b') {
      out += "\\b";
    } else if (escapes.shortBF && r == U'\f') {
      out += "\\f";
    } else if (r == U'\n') {
      out += "\\n";
    } else if (r == U'\r') {
      out += "\\r";
    } else if (r == U'\t') {
      out += "\\t";
    } else if (r < 0x20 || r == 0x2028 || r == 0x2029 ||
               (escapes.delAndC1 && ((r >= 0x7F && r <= 0x9F) || isBidiControl(r))) ||
               (escapes.html && (r == U'<' || r == U'>' || r == U'&'))) {
      escape(r);
    } else {
      out.append(s.substr(0, d.size));
    }
    s.remove_prefix(d.size);
  }
  out.push_back('"');
}

}  // namespace tarn::base
