#pragma once
// Every flag in one table: its name, the field of Flags it fills (and so its
// type), the setting that gives its default, the values it takes, and for
// each command that takes it the help line, the completion text and the
// default where they differ. The parsers, the flag lines of the help texts
// and the completions are made from it, so a new flag is one new row (and
// its field in Flags).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "config/config.hpp"
#include "tarn/flags.hpp"

namespace tarn::cli {

// What the flags of every command parse into; each command reads the fields
// of its own flags.
struct Flags {
  // The Komari site and how it is reached.
  std::string url;
  std::string apiKey;
  base::Duration timeout = 0;
  std::string config;  // accepted so that "-config x" parses; has no effect
  std::string caFile;
  std::vector<std::string> headers;  // "Name: value", in the order given
  // The dashboard and the one-shot summary.
  base::Duration interval = 0;
  bool sheet = false;
  bool line = false;
  bool ascii = false;
  bool noColor = false;
  bool once = false;
  bool json = false;
  std::string filter;
  std::string sort;
  bool sortReverse = false;
  bool mouse = false;
  // The thresholds of `tarn check`, as given.
  std::string offlineWarning;
  std::string offlineCritical;
  std::string cpuWarning;
  std::string cpuCritical;
  std::string ramWarning;
  std::string ramCritical;
  std::string diskWarning;
  std::string diskCritical;
  std::string expiryWarning;
  std::string expiryCritical;
  // `tarn update`.
  bool checkOnly = false;
  std::string tag;
  std::string apiURL;
  // `tarn config init`.
  bool force = false;
};

// The commands that parse flags, each a set of its own.
enum class Parser : std::uint8_t { none, dashboard, check, update, configInit };

// The field of Flags a flag fills; its type is the flag's: a switch, a
// text, a duration, or a text that may be given again.
struct FlagField {
  constexpr FlagField(bool Flags::*field) : on(field) {}
  constexpr FlagField(std::string Flags::*field) : text(field) {}
  constexpr FlagField(base::Duration Flags::*field) : duration(field) {}
  constexpr FlagField(std::vector<std::string> Flags::*field) : texts(field) {}

  bool Flags::*on = nullptr;
  std::string Flags::*text = nullptr;
  base::Duration Flags::*duration = nullptr;
  std::vector<std::string> Flags::*texts = nullptr;
};

// The setting whose value is a flag's default: a text for a text or a
// duration flag, a boolean for a switch.
struct SettingSource {
  constexpr SettingSource() = default;
  constexpr SettingSource(std::string config::Config::*field) : text(field) {}
  constexpr SettingSource(bool config::Config::*field) : on(field) {}

  std::string config::Config::*text = nullptr;
  bool config::Config::*on = nullptr;
};

// How one command takes a flag: what differs from the flag's row.
struct FlagUse {
  Parser in = Parser::none;     // none: an unused place
  std::string_view shown = {};  // what follows the name on the help line
  std::string_view help = {};
  std::string_view completion = {};
  // The default, as the flag would be given it; blank for the setting's.
  std::string_view fallback = {};
  // The whole help line, "{}" for its text, where its spacing is its own.
  std::string_view line = {};
  // In the completions, the flag it comes just before; blank for its own
  // place in the table.
  std::string_view completedBefore = {};
};

struct Flag {
  std::string_view name;
  FlagField field;
  SettingSource setting = {};  // where the default comes from; none for no setting
  bool file = false;           // takes a file name, which the completions offer
  // The values it takes, where there is a fixed set; "{}" in the help
  // stands for them.
  std::span<const std::string_view> choices = {};
  // What follows the name on its help lines, such as URL; blank shows the
  // default of a duration, and nothing for any other flag.
  std::string_view shown = {};
  std::string_view help = {};        // the text of its help lines
  std::string_view completion = {};  // its description in the completions; blank: the help
  FlagUse uses[3] = {};              // the commands that take it
};

// The flags, in the order of the help texts.
std::span<const Flag> flagTable();

// A parser of the flags of `parser` that fills `into`: each field is first
// set to its default, the use's fallback or else the setting's value in
// `settings`; the field of a flag that has neither keeps what it holds.
FlagSet flagParser(Parser parser, Flags& into, const config::Config& settings);

// The flag lines of a command's help, "  --name VALUE      text",
// the name and what follows it padded to `width`.
std::string flagHelpLines(Parser parser, std::size_t width);

// The name of the flag that fills `field`.
std::string_view flagName(std::string Flags::*field);

// A flag of one command as the completions see it, in the table's order.
struct CompletedFlag {
  std::string_view name;
  bool takesValue = false;
  bool file = false;
  std::span<const std::string_view> choices;
  std::string help;
  std::string_view completedBefore;
};
std::vector<CompletedFlag> completedFlags(Parser parser);

}  // namespace tarn::cli
