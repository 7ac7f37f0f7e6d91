/*
 * Compares the writer's exact output with expected text, first for string literals under the
 * default and chosen escapes, then for commas and nesting, then for numbers. The string cases go
 * straight to appendJSONString, while the others go through a JSONWriter and read str().
 */
#include "base/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tarn::base {
namespace {

using namespace std::string_literals;

// Leaves out the escapes argument on purpose, so the table below tests the function's default, in
// which DEL, C1 and bidi controls are escaped.
std::string literal(std::string_view s) {
  std::string out;
  appendJSONString(out, s);
  return out;
}

TEST(JSONString, EscapesWhatJSONAndTerminalsNeed) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"empty", "", R"("")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other C0 and NUL", "\x01\x1b[2J\0"s, R"("\u0001\u001b[2J\u0000")"},
      {"DEL", "a\x7f", R"("a\u007f")"},
      {"C1 control", "\xc2\x9b" "0m", R"("\u009b0m")"},
      {"bidi controls", "a\u202Eb\u2066c\u200Fd\u061Ce", R"("a\u202eb\u2066c\u200fd\u061ce")"},
      {"joiners and marks kept", "e\u0301\u200D", "\"e\u0301\u200D\""},
      {"line and paragraph separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9", R"("a\u2028b\u2029")"},
      {"HTML characters kept", "<a & b>", R"("<a & b>")"},
      {"slash kept", "a/b", R"("a/b")"},
      {"UTF-8 kept", "東京 🇯🇵 Grüße", "\"東京 🇯🇵 Grüße\""},
      {"no-break space kept", "\xc2\xa0", "\"\xc2\xa0\""},
      {"invalid bytes become U+FFFD", "a\xff\xe6\x9d", R"("a\ufffd\ufffd\ufffd")"},
      {"surrogate bytes become U+FFFD", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
  };
  for (const auto& c : cases) EXPECT_EQ(literal(c.in), c.want) << c.name;
}

// The settings file and the request bodies are written as Go's encoder
// writes them; only the program's own output escapes DEL and C1.
TEST(JSONString, EscapesChosenByTheCaller) {
  // Holds characters for each option: <&> for html, \b and \f for shortBF, DEL and a C1 control
  // for delAndC1. The newline depends on none of them and has to come out as \n in each row.
  const std::string in = "<&>\b\f\x7f\xc2\x9b\n";
  // A row that names only some options gets the struct's defaults for the rest, so delAndC1 is off
  // in the last two rows although the function's default argument turns it on.
  const struct {
    const char* name;
    JSONEscapes escapes;
    std::string want;
  } cases[] = {
      {"output", {.delAndC1 = true}, R"("<&>\b\f\u007f\u009b\n")"},
      {"settings file", {.html = true}, "\"\\u003c\\u0026\\u003e\\b\\f\x7f\xc2\x9b\\n\""},
      {"request", {.html = true, .shortBF = false},
       "\"\\u003c\\u0026\\u003e\\u0008\\u000c\x7f\xc2\x9b\\n\""},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJSONString(out, in, c.escapes);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(JSONWriter, SeparatesMembersAndElements) {
  JSONWriter w;
  w.beginObject();
  w.key("a").integer(1);
  // The empty object and array inside the list check that closing a container brings back the
  // comma state of the one around it.
  w.key("list").beginArray().integer(1).text("x").beginObject().endObject().beginArray().endArray();
  w.endArray();
  w.key("o").beginObject().key("t").boolean(true).key("f").boolean(false).key("n").null();
  w.endObject();
  w.key("empty").beginArray().endArray();
  w.endObject();
  EXPECT_EQ(w.str(), R"({"a":1,"list":[1,"x",{},[]],"o":{"t":true,"f":false,"n":null},"empty":[]})");
}

TEST(JSONWriter, Numbers) {
  struct Case {
    double in;
    const char* want;
  };
  // 99.99999999999999 must not round to 100, and whole numbers carry no ".0". The exponent form of
  // 1e21 is valid JSON too.
  const Case cases[] = {
      {0, "0"},
      {12, "12"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {-1, "-1"},
      {99.99999999999999, "99.99999999999999"},
      {1e21, "1e+21"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& c : cases) {
    JSONWriter w;
    w.number(c.in);
    EXPECT_EQ(w.str(), c.want) << c.want;
  }
  // The two ends of the range check the longest integers, sign included, and the comma between
  // chained calls.
  JSONWriter w;
  w.beginArray()
      .integer(std::numeric_limits<std::int64_t>::min())
      .integer(std::numeric_limits<std::int64_t>::max())
      .endArray();
  EXPECT_EQ(w.str(), "[-9223372036854775808,9223372036854775807]");
}

}  // namespace
}  // namespace tarn::base
