/*
 * Keeps the table of settings and answers lookups in it by key and by Config field. The table is
 * fixed at compile time, where an assertion checks its rows, so a mismatched row stops the build.
 * Lookups scan from the top and hand out pointers and spans into the table or the constant value
 * lists; these stay valid for the whole run and are not to be freed.
 */
#include "config/settings.hpp"

#include <algorithm>

namespace tarn::config {
namespace {

using enum SettingType;

// clang-format off
constexpr Setting kSettings[] = {
    {.name = "url", .type = text, .field = &Config::URL, .always = true,
     .help = "Komari base URL"},
    {.name = "api-key", .type = text, .field = &Config::APIKey, .help = "Komari API key"},
    {.name = "interval", .type = duration, .field = &Config::Interval,
     .fallback = kDefaultInterval, .always = true, .help = "refresh interval, for example 5s",
     .brief = "refresh interval"},
    {.name = "timeout", .type = duration, .field = &Config::Timeout, .fallback = kDefaultTimeout,
     .always = true, .help = "HTTP timeout, for example 10s", .brief = "HTTP timeout"},
    {.name = "mode", .type = mode, .field = &Config::Mode, .fallback = kDefaultMode,
     .always = true},
    {.name = "ascii", .type = boolean, .field = &Config::ASCII, .always = true,
     .completedBefore = "ca-file"},
    {.name = "no-color", .type = boolean, .field = &Config::NoColor, .always = true,
     .completedBefore = "ca-file"},
    {.name = "filter", .type = text, .field = &Config::Filter,
     .help = "the servers to show at start, for example is:offline",
     .brief = "the servers to show"},
    {.name = "sort", .type = sortKey, .field = &Config::Sort, .fallback = kDefaultSort,
     .brief = "sort key"},
    {.name = "sort-reverse", .type = boolean, .field = &Config::SortReverse},
    {.name = "mouse", .type = boolean, .field = &Config::Mouse},
    {.name = "ca-file", .type = text, .field = &Config::CAFile,
     .help = "PEM file of certificate authorities to trust"},
    {.name = "headers", .type = headers, .field = &Config::Headers,
     .help = R"(extra request headers, a JSON object such as {"X-Token":"..."})",
     .brief = "extra request headers as a JSON object"},
};
// clang-format on

// Each row's field has its type's kind, and a setting named to come before
// another names one of the table.
constexpr bool wellFormed() {
  for (const Setting& s : kSettings) {
    // A SettingField constructor sets the one pointer that matches its argument and leaves the
    // others null. A boolean row given &Config::URL would have a null flag and be refused here;
    // text, duration, mode and sortKey rows all need a string field.
    const bool fits = s.type == boolean   ? s.field.flag != nullptr
                      : s.type == headers ? s.field.headers != nullptr
                                          : s.field.text != nullptr;
    if (!fits) return false;
    // A misspelt name, say ca_file for ca-file, matches no row and stops the build.
    if (!s.completedBefore.empty() &&
        std::none_of(std::begin(kSettings), std::end(kSettings),
                     [&](const Setting& o) { return o.name == s.completedBefore; })) {
      return false;
    }
  }
  return true;
}
static_assert(wellFormed(), "a setting's field or completedBefore does not fit");

}  // namespace

std::span<const Setting> settings() { return kSettings; }

std::string fileName(const Setting& setting) {
  std::string out(setting.name);
  std::replace(out.begin(), out.end(), '-', '_');
  return out;
}

const Setting* findSetting(std::string_view key) {
  for (const Setting& s : kSettings) {
    // Both spellings find the same row: sort-reverse and sort_reverse. The match is exact, so case
    // counts.
    if (s.name == key || fileName(s) == key) return &s;
  }
  return nullptr;
}

const Setting* settingOf(std::string Config::*field) {
  for (const Setting& s : kSettings) {
    // Boolean and headers rows hold a null pointer here, so no real string field matches them; a
    // null `field` would match the first of them, ascii.
    if (s.field.text == field) return &s;
  }
  return nullptr;
}

std::span<const std::string_view> settingValues(const Setting& setting) {
  switch (setting.type) {
    case mode:
      return kModes;
    case boolean:
      return kBooleans;
    // An empty span means that there is no fixed list, not that no value is allowed.
    default:
      return {};
  }
}

}  // namespace tarn::config
