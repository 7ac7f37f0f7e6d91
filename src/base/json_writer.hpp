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

// Which characters a JSON string literal escapes beyond the quote, the
// backslash, the C0 controls, U+2028 and U+2029 (always escaped, so that the
// text also reads as JavaScript) and bytes that are not valid UTF-8 (always
// \ufffd).
struct JSONEscapes {
  bool html = false;      // <, > and & as \u003c, \u003e and \u0026, as Go's encoder writes them
  bool delAndC1 = false;  // DEL, the C1 and the bidi controls, which terminals may act on
  bool shortBF = true;    // \b and \f rather than \u0008 and \u000c
};

// Appends `s` as a JSON string literal (with its quotes) to `out`: \n, \r
// and \t for those three, the other escaped characters as \u escapes, and
// every other character as it is. By default DEL, the C1 controls and the
// bidi controls are escaped too, as the program's machine-readable output
// wants.
void appendJSONString(std::string& out, std::string_view s,
                      JSONEscapes escapes = {.delAndC1 = true});

}  // namespace tarn::base
