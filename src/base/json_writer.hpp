#pragma once
// A small JSON writer for the program's machine-readable output: compact, one
// document on one line, every text valid UTF-8 with control characters escaped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::base {

// Appends JSON to a string. Commas between members and elements are added as
// needed; the caller keeps objects and arrays balanced.
class JSONWriter {
 public:
  JSONWriter& beginObject();
  JSONWriter& endObject();
  JSONWriter& beginArray();
  JSONWriter& endArray();
  // Writes a member name; the next value is the member's value.
  JSONWriter& key(std::string_view name);
  JSONWriter& text(std::string_view s);
  JSONWriter& integer(std::int64_t n);
  // The shortest text that reads back as the same double; JSON has no NaN
  // or infinity, so those are written as 0.
  JSONWriter& number(double x);
  JSONWriter& boolean(bool b);
  JSONWriter& null();

  // The text written so far.
  const std::string& str() const { return out_; }

 private:
  void separate();

  std::string out_;
  std::vector<bool> first_;  // one entry per open object or array
  bool afterKey_ = false;
};

// Appends `s` as a JSON string literal (with its quotes) to `out`: the quote
// and the backslash escaped, C0 controls, DEL, the C1 controls and the line
// and paragraph separators U+2028 and U+2029 as \u escapes (\b, \f, \n, \r and
// \t for those five), each byte that is not valid UTF-8 as \ufffd, and every
// other character as it is.
void appendJSONString(std::string& out, std::string_view s);

}  // namespace tarn::base
