// The JSON form of the settings record.
#include <simdjson.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json_writer.hpp"
#include "base/text.hpp"
#include "config/config.hpp"
#include "config/settings.hpp"

namespace tarn::config {
namespace {

// A JSON string literal as Go's encoder writes it, <, > and & escaped.
std::string jsonString(std::string_view s) {
  std::string out;
  base::appendJSONString(out, s, {.html = true});
  return out;
}

// The key folded for matching: ASCII letters lower-cased, and the Kelvin
// sign and the long s folded to k and s, which also match ASCII letters
// under Unicode case folding.
std::string foldKey(std::string_view key) {
  std::string out;
  while (!key.empty()) {
    const base::DecodedRune d = base::decodeRune(key);
    if (d.rune == 0x212A) {
      out.push_back('k');
    } else if (d.rune == 0x017F) {
      out.push_back('s');
    } else {
      out.append(base::toLowerAscii(key.substr(0, d.size)));
    }
    key.remove_prefix(d.size);
  }
  return out;
}

std::string_view typeName(simdjson::dom::element_type t) {
  using T = simdjson::dom::element_type;
  switch (t) {
    case T::ARRAY:
      return "array";
    case T::OBJECT:
      return "object";
    case T::INT64:
    case T::UINT64:
    case T::DOUBLE:
      return "number";
    case T::STRING:
      return "string";
    case T::BOOL:
      return "bool";
    case T::NULL_VALUE:
      return "null";
  }
  return "value";
}

base::Error typeError(simdjson::dom::element_type got, std::string_view field,
                      std::string_view want) {
  return base::Error("cannot decode " + std::string(typeName(got)) + " into config field " +
                     std::string(field) + " of type " + std::string(want));
}

}  // namespace

namespace {

// The setting's value in the file; absent when it is not written: only the
// settings written always are, and the others when they hold something, so
// that a file that never used them stays as it was.
std::optional<std::string> fileValue(const Setting& s, const Config& cfg) {
  if (s.field.flag != nullptr) {
    const bool on = cfg.*s.field.flag;
    if (!on && !s.always) return std::nullopt;
    return on ? "true" : "false";
  }
  if (s.field.headers != nullptr) {
    const auto& headers = cfg.*s.field.headers;
    if (headers.empty() && !s.always) return std::nullopt;
    std::string object = "{\n";
    for (auto it = headers.begin(); it != headers.end(); ++it) {
      object += "    " + jsonString(it->first) + ": " + jsonString(it->second);
      object += std::next(it) == headers.end() ? "\n" : ",\n";
    }
    return object + "  }";
  }
  const std::string& text = cfg.*s.field.text;
  if (!s.always && (text.empty() || text == s.fallback)) return std::nullopt;
  return jsonString(text);
}

}  // namespace

std::string encode(const Config& cfg) {
  std::string out = "{";
  for (const Setting& s : settings()) {
    const auto value = fileValue(s, cfg);
    if (!value) continue;
    out += out.size() == 1 ? "\n  \"" : ",\n  \"";
    out += fileName(s);
    out += "\": ";
    out += *value;
  }
  out += "\n}";
  return out;
}

base::Result<Config> decode(std::string_view json, Config base) {
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(json);
  simdjson::dom::element root;
  if (auto err = parser.parse(padded).get(root); err) {
    return base::fail(simdjson::error_message(err));
  }
  using T = simdjson::dom::element_type;
  if (root.type() == T::NULL_VALUE) return base;
  if (root.type() != T::OBJECT) {
    return base::fail("cannot decode " + std::string(typeName(root.type())) +
                      " into the config record");
  }

  for (const auto field : simdjson::dom::object(root)) {
    const std::string key = foldKey(field.key);
    const simdjson::dom::element v = field.value;
    if (v.type() == T::NULL_VALUE) continue;
    const auto setting = std::find_if(settings().begin(), settings().end(),
                                      [&](const Setting& s) { return fileName(s) == key; });
    if (setting == settings().end()) continue;  // unknown members are ignored

    if (setting->field.headers != nullptr) {
      if (v.type() != T::OBJECT) return base::fail(typeError(v.type(), key, "object"));
      auto& headers = base.*setting->field.headers;
      headers.clear();
      for (const auto header : simdjson::dom::object(v)) {
        if (header.value.type() != T::STRING) {
          return base::fail(
              typeError(header.value.type(), key + "." + std::string(header.key), "string"));
        }
        headers[std::string(header.key)] = std::string(std::string_view(header.value));
      }
    } else if (setting->field.flag != nullptr) {
      if (v.type() != T::BOOL) return base::fail(typeError(v.type(), key, "bool"));
      base.*setting->field.flag = bool(v);
    } else {
      if (v.type() != T::STRING) return base::fail(typeError(v.type(), key, "string"));
      base.*setting->field.text = std::string(std::string_view(v));
    }
  }
  return base;
}

}  // namespace tarn::config
