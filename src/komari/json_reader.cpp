/*
 * Turns reply text into typed values. A reply goes through parseFirst, which falls back on
 * firstValueEnd when the text as a whole does not parse; the resulting element is then handed to
 * the read overload that matches the destination's type. The overloads here take null as success
 * and leave the destination as it was, while a wrong JSON type comes back as an error worded by
 * typeError.
 */
#include "komari/json_reader.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "komari/timestamp.hpp"

namespace tarn::komari::json {

using simdjson::dom::element_type;

// The three number types share one name, so a reader that accepts only some numbers has to word
// its own error, as the integer one does.
std::string_view typeName(Element e) {
  switch (e.type()) {
    case element_type::ARRAY: return "a list";
    case element_type::OBJECT: return "an object";
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return "a number";
    case element_type::STRING: return "a string";
    case element_type::BOOL: return "a flag";
    case element_type::NULL_VALUE: return "null";
  }
  return "an unknown value";
}

base::Error typeError(std::string_view want, Element e) {
  std::string msg = "expected ";
  msg += want;
  msg += ", got ";
  msg += typeName(e);
  return base::Error(std::move(msg));
}

// Applied once per nesting level as an error travels outwards, so the final message holds the name
// of each enclosing member.
base::Error memberError(std::string_view key, base::Error inner) {
  return base::wrap(base::quote(key), std::move(inner));
}

base::Status read(Element e, std::int64_t& out) {
  // The common case first: one look at the value's type on the tape.
  if (!e.get_int64().get(out)) return {};
  // Reached only when the value does not fit: 9223372036854775808, one past the signed maximum,
  // arrives as UINT64. A DOUBLE is refused even when whole, so 3.0 and 1e3 both fail.
  switch (e.type()) {
    case element_type::NULL_VALUE: return {};
    case element_type::UINT64:
      return base::fail(fmt::format("number {} is out of range for an integer",
                                    e.get_uint64().value_unsafe()));
    case element_type::DOUBLE:
      return base::fail("expected an integer, got a number with a fraction or exponent");
    default: return base::fail(typeError("an integer", e));
  }
}

base::Status read(Element e, double& out) {
  // Integers convert; simdjson's accessor does that for us.
  if (!e.get_double().get(out)) return {};
  if (e.is_null()) return {};
  return base::fail(typeError("a number", e));
}

base::Status read(Element e, std::string& out) {
  std::string_view text;
  if (!e.get_string().get(text)) {
    out.assign(text);
    return {};
  }
  if (e.is_null()) return {};
  return base::fail(typeError("a string", e));
}

base::Status read(Element e, bool& out) {
  if (e.is_null()) return {};
  if (!e.is_bool()) return base::fail(typeError("true or false", e));
  out = e.get_bool().value_unsafe();
  return {};
}

base::Status read(Element e, NullTime& out) {
  if (e.is_null()) return {};
  if (!e.is_string()) return base::fail(typeError("a time string", e));
  // An unreadable timestamp only counts as missing; it never fails a reply.
  if (auto ts = parseTimestamp(e.get_string().value_unsafe())) {
    out.time = *ts;
    out.valid = true;
  } else {
    // Clears a time left from an earlier member of the same name, whereas null keeps it.
    out = NullTime{};
  }
  return {};
}

base::Status read(Element e, RawJSONMap& out) {
  if (e.is_null()) return {};
  if (!e.is_object()) return base::fail(typeError("an object", e));
  for (auto [key, value] : simdjson::dom::object(e)) {
    // Values stay as compact JSON text, not decoded. A repeated name keeps its last value, and
    // entries already in the map remain.
    out.insert_or_assign(std::string(key), simdjson::minify(value));
  }
  return {};
}

// For {"a":"}"} x the brace at offset 6 lies inside a string and is passed over; the one at 8
// brings the depth back to zero, giving 9.
std::size_t firstValueEnd(std::string_view s) {
  std::size_t i = 0;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < s.size() && isSpace(s[i])) ++i;
  if (i == s.size()) return std::string_view::npos;
  const char first = s[i];
  if (first != '{' && first != '[' && first != '"') {
    // A scalar runs up to the next blank or structural character.
    while (i < s.size() && !isSpace(s[i]) && s.substr(i, 1).find_first_of("{}[],:\"") ==
                                                 std::string_view::npos) {
      ++i;
    }
    return i;
  }
  int depth = 0;
  bool inString = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
        if (depth == 0) return i + 1;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // Both bracket kinds share one depth count; a mismatched pair is left for the parser to
      // reject.
      if (--depth == 0) return i + 1;
    }
  }
  return std::string_view::npos;
}

base::Result<Element> parseFirst(simdjson::dom::parser& parser, std::string& text) {
  // Must come before data() is taken, since growing moves the text. The parser is told not to copy
  // (the false below) and so relies on this room behind the text.
  text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  const char* data = text.data();
  const std::size_t size = text.size();
  Element root;
  auto err = parser.parse(data, size, false).get(root);
  if (!err) return root;
  // The reader takes one value, like a stream decoder: a reply followed by
  // anything else still counts when its first value is complete.
  const std::size_t end = firstValueEnd(std::string_view(data, size));
  if (end != std::string_view::npos && end < size) {
    if (!parser.parse(data, end, false).get(root)) return root;
  }
  // Reports the error of the first parse, which saw the whole text, even if the shorter one failed
  // too.
  return base::fail(simdjson::error_message(err));
}

}  // namespace tarn::komari::json
