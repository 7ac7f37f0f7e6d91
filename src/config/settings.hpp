#pragma once
// Every setting in one table: the key `tarn config set` takes, the record's
// field, the type, the value a blank stands for and the help line. Set, the
// file's reading and writing, the defaults, the checks, `tarn help config`
// and the completions all read it, so a new setting is one new row (and its
// field in Config).

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "config/config.hpp"

namespace tarn::config {

enum class SettingType : std::uint8_t {
  text,      // any text
  duration,  // a duration above zero, such as 5s or 1m30s
  mode,      // one of kModes
  boolean,   // true or false; `tarn config set` also takes 1/0, yes/no and on/off
  sortKey,   // a sort key of the server list (which this folder does not know)
  headers,   // a JSON object of header names to values
};

// The layouts the dashboard opens in.
inline constexpr std::array<std::string_view, 2> kModes{"sheet", "line"};
// The values of a boolean setting, as its help lists them.
inline constexpr std::array<std::string_view, 2> kBooleans{"true", "false"};

// The record's field a setting fills; its type follows the setting's type.
struct SettingField {
  constexpr SettingField(std::string Config::*field) : text(field) {}
  constexpr SettingField(bool Config::*field) : flag(field) {}
  constexpr SettingField(std::map<std::string, std::string> Config::*field) : headers(field) {}

  std::string Config::*text = nullptr;
  bool Config::*flag = nullptr;
  std::map<std::string, std::string> Config::*headers = nullptr;
};

struct Setting {
  std::string_view name;  // the `tarn config set` key, such as "sort-reverse"
  SettingType type;
  SettingField field;
  std::string_view fallback = {};  // what a blank value stands for
  // Always written to the file, a blank filled with the fallback; any other
  // setting is written only when it holds something besides blank and the
  // fallback (a boolean: when it is true).
  bool always = false;
  // The text of its line in `tarn help config`; blank for a setting of fixed
  // values, whose line lists them.
  std::string_view help = {};
  // A shorter description, for the completions and for a flag that stands
  // for the setting; blank: the help line's text.
  std::string_view brief = {};
  // In the completions, the setting it comes just before; blank for its own
  // place in the table.
  std::string_view completedBefore = {};
};

// The settings, in the order of the file and of `tarn help config`.
std::span<const Setting> settings();

// The setting `key` names: its name, or its member in the file ("api_key"
// for "api-key"); null for none.
const Setting* findSetting(std::string_view key);

// The setting's member in the settings file: its name with "_" for "-".
std::string fileName(const Setting& setting);

// The setting that fills `field`; null for none.
const Setting* settingOf(std::string Config::*field);

// The fixed values of a setting (kModes, kBooleans); none for the others,
// sort keys included.
std::span<const std::string_view> settingValues(const Setting& setting);

}  // namespace tarn::config
