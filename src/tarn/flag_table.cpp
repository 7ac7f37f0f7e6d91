/*
 * The one table of command-line flags lives here, together with the functions that turn it into
 * parsers, help lines and completion entries. Each of those functions walks the rows in table
 * order, asks useIn whether the command takes the row, and gets wording from helpText. wellFormed
 * checks the table while compiling, so the code below relies on those rules without testing them
 * again. The table never changes at run time. The values belong to the caller's Flags, and
 * flagParser hands the addresses of its fields to the FlagSet, which writes through them during
 * parsing.
 */
#include "tarn/flag_table.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "base/text.hpp"
#include "config/duration.hpp"
#include "config/settings.hpp"
#include "komari/node_view.hpp"

namespace tarn::cli {
namespace {

using enum Parser;
using config::Config;

// clang-format off
constexpr Flag kFlags[] = {
    // The thresholds of `tarn check`, in the monitoring-plugins range syntax.
    {.name = "offline-warning", .field = &Flags::offlineWarning, .shown = "R",
     .help = "WARNING when the offline count is outside R (default 0)",
     .completion = "WARNING when the offline count is outside RANGE",
     .uses = {{.in = check, .fallback = "0"}}},
    {.name = "offline-critical", .field = &Flags::offlineCritical, .shown = "R",
     .help = "CRITICAL when the offline count is outside R",
     .completion = "CRITICAL when the offline count is outside RANGE", .uses = {{.in = check}}},
    {.name = "cpu-warning", .field = &Flags::cpuWarning, .shown = "R",
     .help = "WARNING when an online server's CPU percent is outside R",
     .completion = "WARNING when a CPU percent is outside RANGE", .uses = {{.in = check}}},
    {.name = "cpu-critical", .field = &Flags::cpuCritical, .shown = "R",
     .help = "CRITICAL when an online server's CPU percent is outside R",
     .completion = "CRITICAL when a CPU percent is outside RANGE", .uses = {{.in = check}}},
    {.name = "ram-warning", .field = &Flags::ramWarning, .shown = "R",
     .help = "WARNING when an online server's memory percent is outside R",
     .completion = "WARNING when a memory percent is outside RANGE", .uses = {{.in = check}}},
    {.name = "ram-critical", .field = &Flags::ramCritical, .shown = "R",
     .help = "CRITICAL when an online server's memory percent is outside R",
     .completion = "CRITICAL when a memory percent is outside RANGE", .uses = {{.in = check}}},
    {.name = "disk-warning", .field = &Flags::diskWarning, .shown = "R",
     .help = "WARNING when an online server's disk percent is outside R",
     .completion = "WARNING when a disk percent is outside RANGE", .uses = {{.in = check}}},
    {.name = "disk-critical", .field = &Flags::diskCritical, .shown = "R",
     .help = "CRITICAL when an online server's disk percent is outside R",
     .completion = "CRITICAL when a disk percent is outside RANGE", .uses = {{.in = check}}},
    {.name = "expiry-warning", .field = &Flags::expiryWarning, .shown = "D",
     .help = "WARNING when a paid server expires within D, for example 14d",
     .completion = "WARNING when a paid server expires within this", .uses = {{.in = check}}},
    {.name = "expiry-critical", .field = &Flags::expiryCritical, .shown = "D",
     .help = "CRITICAL when a paid server expires within D",
     .completion = "CRITICAL when a paid server expires within this", .uses = {{.in = check}}},

    // `tarn update`'s own.
    {.name = "check", .field = &Flags::checkOnly,
     .help = "check for an update without installing it", .uses = {{.in = update}}},
    {.name = "tag", .field = &Flags::tag, .shown = "TAG",
     .help = "install a specific release tag, for example v0.1.0",
     .completion = "install a specific release tag", .uses = {{.in = update}}},
    {.name = "api-url", .field = &Flags::apiURL, .shown = "URL", .help = "Gitea repository API URL",
     .uses = {{.in = update}}},

    // The Komari site, the dashboard's view of it, and how it is reached.
    {.name = "url", .field = &Flags::url, .setting = &Config::URL, .shown = "URL",
     .uses = {{.in = dashboard, .line = "  --url URL          {}"}, {.in = check}}},
    {.name = "api-key", .field = &Flags::apiKey, .setting = &Config::APIKey, .shown = "KEY",
     .help = "Komari API key, sent as a Bearer token", .uses = {{.in = dashboard}, {.in = check}}},
    {.name = "interval", .field = &Flags::interval, .setting = &Config::Interval,
     .uses = {{.in = dashboard}}},
    {.name = "timeout", .field = &Flags::timeout, .setting = &Config::Timeout,
     .uses = {{.in = dashboard}, {.in = check}, {.in = update, .fallback = "60s"}}},
    {.name = "sheet", .field = &Flags::sheet, .help = "show the boxed sheet layout",
     .uses = {{.in = dashboard}}},
    {.name = "line", .field = &Flags::line, .help = "show one server block after another",
     .uses = {{.in = dashboard}}},
    {.name = "ascii", .field = &Flags::ascii, .setting = &Config::ASCII,
     .help = "use ASCII-only rendering", .uses = {{.in = dashboard}}},
    {.name = "no-color", .field = &Flags::noColor, .setting = &Config::NoColor,
     .help = "disable ANSI color", .uses = {{.in = dashboard}}},
    {.name = "once", .field = &Flags::once, .help = "fetch once and print a summary",
     .uses = {{.in = dashboard}}},
    {.name = "json", .field = &Flags::json,
     .help = "with --once, print the summary as one JSON line", .uses = {{.in = dashboard}}},
    {.name = "filter", .field = &Flags::filter, .setting = &Config::Filter, .shown = "TEXT",
     .help = "show only the servers that match TEXT",
     .uses = {{.in = dashboard},
              {.in = check, .help = "check only the servers that match TEXT", .completedBefore = "url"}}},
    {.name = "sort", .field = &Flags::sort, .setting = &Config::Sort,
     .choices = komari::kSortKeyNames, .shown = "KEY", .help = "sort by {}",
     .completion = "sort the servers", .uses = {{.in = dashboard}}},
    {.name = "sort-reverse", .field = &Flags::sortReverse, .setting = &Config::SortReverse,
     .help = "reverse the sort order", .uses = {{.in = dashboard}}},
    {.name = "mouse", .field = &Flags::mouse, .setting = &Config::Mouse,
     .help = "use the mouse in the dashboard", .uses = {{.in = dashboard}}},
    {.name = "config", .field = &Flags::config, .file = true, .shown = "PATH",
     .help = "config file path", .uses = {{.in = dashboard}, {.in = check}}},
    {.name = "ca-file", .field = &Flags::caFile, .setting = &Config::CAFile, .file = true,
     .shown = "PATH", .help = "trust the certificate authorities in this PEM file",
     .uses = {{.in = dashboard}, {.in = check}, {.in = update}}},
    {.name = "header", .field = &Flags::headers, .shown = "'N: V'",
     .help = "add a header to every request to the site (repeatable)",
     .completion = "add a header to every request to the site",
     .uses = {{.in = dashboard}, {.in = check}}},

    // `tarn config init`.
    {.name = "force", .field = &Flags::force, .help = "overwrite existing config",
     .uses = {{.in = configInit}}},
};
// clang-format on

constexpr const FlagUse* useIn(const Flag& flag, Parser parser) {
  // A row has three places for commands, and those it does not fill keep `none` as their parser.
  for (const FlagUse& use : flag.uses) {
    // Without the test for `none`, asking for that parser would match the first unused place of a
    // row and the flag would seem to be taken.
    if (use.in == parser && parser != none) return &use;
  }
  return nullptr;
}

// Each name is used once, a setting gives the default of a flag of its type,
// a line of its own has a place for the text, and a flag completed before
// another names one its command takes.
constexpr bool wellFormed() {
  for (const Flag& f : kFlags) {
    // The count includes the row itself, so a unique name gives exactly 1 and a repeated one gives
    // 2 or more.
    const auto same = std::count_if(std::begin(kFlags), std::end(kFlags),
                                    [&](const Flag& o) { return o.name == f.name; });
    if (same != 1) return false;
    // flagParser reads a boolean setting only in its branch for switches. On a flag of another
    // type the setting would be ignored without a word, so such a row is refused.
    if (f.setting.on != nullptr && f.field.on == nullptr) return false;
    // A text setting can feed a text directly or a duration through durationOf. Switches and lists
    // have no use for one.
    if (f.setting.text != nullptr && f.field.text == nullptr && f.field.duration == nullptr) {
      return false;
    }
    for (const FlagUse& use : f.uses) {
      // flagHelpLines replaces the braces without looking whether they were found, and
      // std::string::replace throws when its position is npos.
      if (!use.line.empty() && use.line.find("{}") == std::string_view::npos) return false;
      if (use.completedBefore.empty()) continue;
      // The named flag must be taken by the same command, not just exist. For `filter` under check
      // the name is `url`, whose row also lists check, so it passes; a flag only the dashboard
      // takes would fail here.
      if (std::none_of(std::begin(kFlags), std::end(kFlags), [&](const Flag& o) {
            return o.name == use.completedBefore && useIn(o, use.in) != nullptr;
          })) {
        return false;
      }
    }
  }
  return true;
}
// A row that breaks a rule stops the build, so a mistake in the table cannot reach a running
// program.
static_assert(wellFormed(), "a flag's name, setting, line or completedBefore does not fit");

// The name the usage text of Go's kind names the parser by.
std::string parserName(Parser parser) {
  // The dashboard is the plain command without a subcommand, so it falls to the default together
  // with `none`.
  switch (parser) {
    case check:
      return "tarn check";
    case update:
      return "tarn update";
    case configInit:
      return "tarn config init";
    default:
      return "tarn";
  }
}

// The text of a flag's help, "{}" replaced by its values; a flag without
// one is described as the setting it stands for.
std::string helpText(const Flag& flag, const FlagUse& use) {
  // The command's own wording goes before the row's: `filter` reads "check only the servers..."
  // under check and "show only the servers..." in the dashboard.
  std::string text(!use.help.empty() ? use.help : flag.help);
  // Rows such as `interval` and `timeout` have no help and borrow the setting's brief text, or its
  // longer help when the brief is blank. Only text settings are looked up, so a switch needs a
  // help of its own. When no setting is found the text stays empty.
  if (text.empty() && flag.setting.text != nullptr) {
    if (const config::Setting* s = config::settingOf(flag.setting.text)) {
      text = s->brief.empty() ? s->help : s->brief;
    }
  }
  // For `sort`, "sort by {}" becomes "sort by " and the key names with commas between them. Only
  // the first pair of braces is replaced, and a flag without choices keeps its text as it is.
  if (const auto at = text.find("{}"); at != std::string::npos && !flag.choices.empty()) {
    text.replace(at, 2, base::join(flag.choices, ", "));
  }
  return text;
}

// A duration's text as a duration; zero when it does not read as one (a
// broken setting, which the command reports itself).
base::Duration durationOf(std::string_view text) { return config::parseDuration(text).value_or(0); }

}  // namespace

// The table has static storage, so the span and the views in its rows stay valid for the whole
// run.
std::span<const Flag> flagTable() { return kFlags; }

// The returned set keeps pointers into `into`, so that object must stay alive and in place until
// parsing is done. Defaults are written to it here already, before any argument is read.
FlagSet flagParser(Parser parser, Flags& into, const config::Config& settings) {
  FlagSet set(parserName(parser));
  for (const Flag& f : kFlags) {
    const FlagUse* use = useIn(f, parser);
    if (use == nullptr) continue;
    std::string name(f.name);
    std::string help = helpText(f, *use);
    // The command's own default goes before the setting. `timeout` has both under update and
    // starts at 60s there whatever the setting says, while check and the dashboard have no
    // fallback for it and take the setting.
    const bool fallback = !use->fallback.empty();
    if (f.field.on != nullptr) {
      // The value starts as what the caller left in the field, so a flag with neither fallback nor
      // setting gets its own value back as the default.
      bool value = into.*f.field.on;
      if (fallback) {
        value = config::parseBoolSyntax(use->fallback).value_or(false);
      } else if (f.setting.on != nullptr) {
        value = settings.*f.setting.on;
      }
      set.boolFlag(std::move(name), &(into.*f.field.on), value, std::move(help));
    } else if (f.field.text != nullptr) {
      // This is how `api-url` works: update puts its address in the field beforehand, and that
      // address becomes the default.
      std::string value = into.*f.field.text;
      if (fallback) {
        value = use->fallback;
      } else if (f.setting.text != nullptr) {
        value = settings.*f.setting.text;
      }
      set.textFlag(std::move(name), &(into.*f.field.text), std::move(value), std::move(help));
    } else if (f.field.duration != nullptr) {
      base::Duration value = into.*f.field.duration;
      if (fallback) {
        // The fallback is written as a user would type it and read by the same parser, so "60s"
        // gives sixty seconds.
        value = durationOf(use->fallback);
      } else if (f.setting.text != nullptr) {
        value = durationOf(settings.*f.setting.text);
      }
      set.durationFlag(std::move(name), &(into.*f.field.duration), value, std::move(help));
    } else {
      // A list takes no default, and registering it empties the field.
      set.listFlag(std::move(name), &(into.*f.field.texts), std::move(help));
    }
  }
  return set;
}

std::string flagHelpLines(Parser parser, std::size_t width) {
  std::string out;
  for (const Flag& f : kFlags) {
    const FlagUse* use = useIn(f, parser);
    if (use == nullptr) continue;
    // A line of its own is printed with its own spacing, so `width` has no effect on it. It must
    // be kept in step by hand with the column the other lines use.
    if (!use->line.empty()) {
      std::string line(use->line);
      // The search cannot fail, since wellFormed has refused any line without the braces.
      line.replace(line.find("{}"), 2, helpText(f, *use));
      (out += line) += '\n';
      continue;
    }
    std::string_view shown = use->shown.empty() ? f.shown : use->shown;
    // A duration with no placeholder shows its default instead: `--timeout 60s` under update, and
    // the fallback listed for the setting under the other commands. The user's configured value
    // does not appear, as no Config is passed in.
    if (shown.empty() && f.field.duration != nullptr) {
      const config::Setting* setting = config::settingOf(f.setting.text);
      shown = !use->fallback.empty() ? use->fallback
              : setting != nullptr   ? setting->fallback
                                     : std::string_view();
    }
    std::string term = "--" + std::string(f.name);
    // Switches and other flags with nothing to show get the bare name.
    if (!shown.empty()) (term += ' ') += shown;
    // The inner braces take `width` as a minimum. With a width of 16, `--ascii` (7 characters) is
    // followed by 9 spaces of padding and the 2 fixed ones; a longer term is not cut but pushes
    // its text to the right.
    out += fmt::format("  {:<{}}  {}\n", term, width, helpText(f, *use));
  }
  return out;
}

// `field` must not be null: rows of other types hold a null text pointer, so a null would match
// the first of them.
std::string_view flagName(std::string Flags::*field) {
  for (const Flag& f : kFlags) {
    if (f.field.text == field) return f.name;
  }
  // An empty name means that no text flag fills the field.
  return {};
}

// Names and choices are views into the table, but the help is an owned string because helpText may
// build it. The entries stay in table order; completedBefore is only passed on, for the caller to
// apply.
std::vector<CompletedFlag> completedFlags(Parser parser) {
  std::vector<CompletedFlag> out;
  for (const Flag& f : kFlags) {
    const FlagUse* use = useIn(f, parser);
    if (use == nullptr) continue;
    // The command's completion text goes first, then the row's, and the help text when both are
    // blank.
    std::string_view completion = !use->completion.empty() ? use->completion
                                  : !f.completion.empty()  ? f.completion
                                                           : std::string_view();
    // Everything but a switch takes a value, lists and durations included.
    out.push_back({.name = f.name,
                   .takesValue = f.field.on == nullptr,
                   .file = f.file,
                   .choices = f.choices,
                   .help = completion.empty() ? helpText(f, *use) : std::string(completion),
                   .completedBefore = use->completedBefore});
  }
  return out;
}

}  // namespace tarn::cli
