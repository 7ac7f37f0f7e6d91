// The JSON form of the settings record.
#include <simdjson.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/json_writer.hpp"
#include "base/text.hpp"
#include "config/config.hpp"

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

std::string encode(const Config& cfg) {
  std::string out = "{\n";
  auto member = [&](std::string_view key, const std::string& value, bool last) {
    out += "  \"";
    out += key;
    out += "\": ";
    out += value;
    out += last ? "\n" : ",\n";
  };
  member("url", jsonString(cfg.URL), false);
  if (!cfg.APIKey.empty()) member("api_key", jsonString(cfg.APIKey), false);
  member("interval", jsonString(cfg.Interval), false);
  member("timeout", jsonString(cfg.Timeout), false);
  member("mode", jsonString(cfg.Mode), false);
  member("ascii", cfg.ASCII ? "true" : "false", false);
  // The view and trust settings are written only when they differ from the
  // defaults, so a file that never used them stays as it was.
  std::vector<std::pair<std::string_view, std::string>> extra;
  if (!cfg.Filter.empty()) extra.emplace_back("filter", jsonString(cfg.Filter));
  if (!cfg.Sort.empty() && cfg.Sort != kDefaultSort) extra.emplace_back("sort", jsonString(cfg.Sort));
  if (cfg.SortReverse) extra.emplace_back("sort_reverse", "true");
  if (cfg.Mouse) extra.emplace_back("mouse", "true");
  if (!cfg.CAFile.empty()) extra.emplace_back("ca_file", jsonString(cfg.CAFile));
  if (!cfg.Headers.empty()) {
    std::string object = "{\n";
    for (auto it = cfg.Headers.begin(); it != cfg.Headers.end(); ++it) {
      object += "    " + jsonString(it->first) + ": " + jsonString(it->second);
      object += std::next(it) == cfg.Headers.end() ? "\n" : ",\n";
    }
    extra.emplace_back("headers", object + "  }");
  }
  member("no_color", cfg.NoColor ? "true" : "false", extra.empty());
  for (std::size_t i = 0; i < extra.size(); ++i) {
    member(extra[i].first, extra[i].second, i + 1 == extra.size());
  }
  out += "}";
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

    std::string* text = nullptr;
    bool* flag = nullptr;
    if (key == "url") {
      text = &base.URL;
    } else if (key == "api_key") {
      text = &base.APIKey;
    } else if (key == "interval") {
      text = &base.Interval;
    } else if (key == "timeout") {
      text = &base.Timeout;
    } else if (key == "mode") {
      text = &base.Mode;
    } else if (key == "ascii") {
      flag = &base.ASCII;
    } else if (key == "no_color") {
      flag = &base.NoColor;
    } else if (key == "filter") {
      text = &base.Filter;
    } else if (key == "sort") {
      text = &base.Sort;
    } else if (key == "sort_reverse") {
      flag = &base.SortReverse;
    } else if (key == "mouse") {
      flag = &base.Mouse;
    } else if (key == "ca_file") {
      text = &base.CAFile;
    } else if (key == "headers") {
      if (v.type() != T::OBJECT) return base::fail(typeError(v.type(), key, "object"));
      base.Headers.clear();
      for (const auto header : simdjson::dom::object(v)) {
        if (header.value.type() != T::STRING) {
          return base::fail(typeError(header.value.type(),
                                      "headers." + std::string(header.key), "string"));
        }
        base.Headers[std::string(header.key)] = std::string(std::string_view(header.value));
      }
      continue;
    } else {
      continue;  // unknown members are ignored
    }

    if (text != nullptr) {
      if (v.type() != T::STRING) return base::fail(typeError(v.type(), key, "string"));
      *text = std::string(std::string_view(v));
    } else {
      if (v.type() != T::BOOL) return base::fail(typeError(v.type(), key, "bool"));
      *flag = bool(v);
    }
  }
  return base;
}

}  // namespace tarn::config
