/*
 * Parses command-line flags in the manner of Go's flag package. Registering a flag writes its
 * default to the caller's variable and records a pointer to it, so the variables must outlive the
 * parsing. parse then calls parseOne until it meets the end of the flags, a request for help or an
 * error, storing each value through those pointers and leaving the remaining words in rest_.
 * Flags, usage, error action and output streams have to be set before parse to have an effect on
 * it.
 */
#include "tarn/flags.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <utility>

#include "base/text.hpp"
#include "config/config.hpp"
#include "config/duration.hpp"

namespace tarn::cli {

// Asking for help counts as success, so only an error gives 2.
int exitStatus(ParseOutcome outcome) { return outcome == ParseOutcome::error ? 2 : 0; }

FlagSet::FlagSet(std::string name) : name_(std::move(name)) {}

void FlagSet::textFlag(std::string name, std::string* target, std::string defaultValue,
                       std::string description) {
  *target = defaultValue;
  // The default must be copied to the target before this line moves it away. The kept text still
  // tells printDefaults the default after parsing has changed the target.
  flags_.push_back({std::move(name), std::move(description), std::move(defaultValue), target});
}

void FlagSet::boolFlag(std::string name, bool* target, bool defaultValue, std::string description) {
  *target = defaultValue;
  flags_.push_back(
      {std::move(name), std::move(description), defaultValue ? "true" : "false", target});
}

void FlagSet::durationFlag(std::string name, base::Duration* target, base::Duration defaultValue,
                           std::string description) {
  *target = defaultValue;
  flags_.push_back(
      {std::move(name), std::move(description), config::formatDuration(defaultValue), target});
}

void FlagSet::listFlag(std::string name, std::vector<std::string>* target,
                       std::string description) {
  // Given values are appended, so anything left in the target would otherwise come before them.
  target->clear();
  flags_.push_back({std::move(name), std::move(description), "", target});
}

void FlagSet::setUsage(UsageAction usage) { usage_ = std::move(usage); }

// With an action set, fail calls it in place of printing both the message and the usage.
void FlagSet::setErrorAction(ErrorAction action) { errorAction_ = std::move(action); }

// Only the pointers are kept, so both streams must stay open until parse has returned.
void FlagSet::setOutput(std::FILE* out, std::FILE* err) {
  out_ = out;
  err_ = err;
}

FlagSet::Flag* FlagSet::find(std::string_view name) {
  for (Flag& f : flags_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// A default does not count as set, but giving the flag with that same value does.
bool FlagSet::isSet(std::string_view name) const {
  return std::any_of(flags_.begin(), flags_.end(),
                     [&](const Flag& f) { return f.name == name && f.set; });
}

void FlagSet::printDefaults(std::FILE* to) const {
  fmt::print(to, "Usage of {}:\n", name_);
  std::vector<const Flag*> sorted;
  for (const Flag& f : flags_) sorted.push_back(&f);
  // Sorting pointers leaves flags_ itself in the order of registration.
  std::sort(sorted.begin(), sorted.end(),
            [](const Flag* a, const Flag* b) { return a->name < b->name; });
  for (const Flag* f : sorted) {
    std::string line = "  -" + f->name;
    // A default that is empty, zero or false is left out of the listing.
    bool zero = false;
    std::string valueName;
    if (std::holds_alternative<std::string*>(f->target) ||
        std::holds_alternative<std::vector<std::string>*>(f->target)) {
      valueName = "string";
      zero = f->defaultText.empty();
    } else if (std::holds_alternative<base::Duration*>(f->target)) {
      valueName = "duration";
      zero = f->defaultText == "0s";
    } else {
      zero = f->defaultText == "false";
    }
    // A `quoted` word in the description names the value, as in Go.
    std::string description = f->description;
    // With "write to `path` now", the value is shown as path and the text becomes "write to path
    // now". A single backquote without a partner is left alone.
    if (const auto open = description.find('`'); open != std::string::npos) {
      if (const auto close = description.find('`', open + 1); close != std::string::npos) {
        valueName = description.substr(open + 1, close - open - 1);
        // The closing quote goes first; erasing the opening one first would shift its position by
        // one.
        description.erase(close, 1);
        description.erase(open, 1);
      }
    }
    if (!valueName.empty()) line += " " + valueName;
    // A one-letter flag without a value name keeps its description on the
    // same line, as Go's listing does.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    for (char c : description) {
      if (c == '\n') {
        line += "\n    \t";
      } else {
        line.push_back(c);
      }
    }
    if (!zero) {
      // Only texts are quoted, as in (default "cpu") against (default true). Lists have an empty
      // default and never get here.
      if (std::holds_alternative<std::string*>(f->target)) {
        line += " (default " + base::quote(f->defaultText) + ")";
      } else {
        line += " (default " + f->defaultText + ")";
      }
    }
    fmt::print(to, "{}\n", line);
  }
}

// The result is the same on both paths, so a caller can assign it to its outcome and stop.
ParseOutcome FlagSet::fail(const std::string& message) {
  if (errorAction_) {
    errorAction_(message);
    return ParseOutcome::error;
  }
  fmt::print(err_, "{}\n", message);
  if (usage_) {
    usage_(err_);
  } else {
    printDefaults(err_);
  }
  return ParseOutcome::error;
}

// Reads one flag and moves `args` past it. True means go on; false means stop, and `outcome` tells
// a normal end from help or an error.
bool FlagSet::parseOne(std::span<const std::string>& args, ParseOutcome& outcome) {
  outcome = ParseOutcome::ok;
  if (args.empty()) return false;
  const std::string& s = args.front();
  // A lone "-" or a word without a dash ends the flags and stays in `args` as the first remaining
  // word.
  if (s.size() < 2 || s[0] != '-') return false;
  std::size_t dashes = 1;
  if (s[1] == '-') {
    dashes = 2;
    // The marker itself is dropped, so with `-- -x` only "-x" remains.
    if (s.size() == 2) {  // "--" ends the flags
      args = args.subspan(1);
      return false;
    }
  }
  std::string_view name = std::string_view(s).substr(dashes);
  // Refuses words such as "---x" and "--=x". The word has not been taken from `args` yet, so it
  // stays among the rest.
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    outcome = fail("bad flag syntax: " + s);
    return false;
  }
  args = args.subspan(1);

  bool hasValue = false;
  std::string value;
  // An equals sign in the first position was rejected above.
  if (const auto eq = name.find('=', 1); eq != std::string_view::npos) {
    // Only the first equals sign splits: "--tag=a=b" gives the value "a=b". "--tag=" gives an
    // empty value, which still counts as given.
    value = std::string(name.substr(eq + 1));
    hasValue = true;
    name = name.substr(0, eq);
  }

  Flag* flag = find(name);
  if (flag == nullptr) {
    // Looked at only after the search failed, so a registered flag named `help` or `h` is handled
    // as any other.
    if (name == "help" || name == "h") {
      if (usage_) {
        usage_(out_);
      } else {
        printDefaults(out_);
      }
      outcome = ParseOutcome::help;
      return false;
    }
    outcome = fail("flag provided but not defined: -" + std::string(name));
    return false;
  }

  if (auto* const* b = std::get_if<bool*>(&flag->target)) {
    // A boolean takes a value only after "=", so that "-once foo" leaves foo.
    bool v = true;
    if (hasValue) {
      const auto parsed = config::parseBoolSyntax(value);
      if (!parsed) {
        outcome = fail(
            fmt::format("invalid boolean value {} for -{}: parse error", base::quote(value), name));
        return false;
      }
      v = *parsed;
    }
    **b = v;
  } else {
    // The next word is taken whatever it looks like: `--tag --check` stores "--check" as the tag.
    if (!hasValue && !args.empty()) {
      value = args.front();
      hasValue = true;
      args = args.subspan(1);
    }
    if (!hasValue) {
      outcome = fail("flag needs an argument: -" + std::string(name));
      return false;
    }
    // A repeated text or duration keeps the last value, while a list collects them all in order.
    if (auto* const* t = std::get_if<std::string*>(&flag->target)) {
      **t = value;
    } else if (auto* const* list = std::get_if<std::vector<std::string>*>(&flag->target)) {
      (*list)->push_back(value);
    } else {
      // The target is written only after the value has been read, so a bad duration leaves the
      // earlier one in place.
      const auto d = config::parseDuration(value);
      if (!d) {
        outcome = fail(
            fmt::format("invalid value {} for flag -{}: parse error", base::quote(value), name));
        return false;
      }
      *std::get<base::Duration*>(flag->target) = *d;
    }
  }
  flag->set = true;
  return true;
}

// Stops at the first word that is not a flag, so in `--check x --tag=v1` both "x" and "--tag=v1"
// end up in rest_.
ParseOutcome FlagSet::parse(std::span<const std::string> args) {
  ParseOutcome outcome = ParseOutcome::ok;
  while (parseOne(args, outcome)) {
  }
  // Filled after help or an error too, with whatever had not been taken by then.
  rest_.assign(args.begin(), args.end());
  return outcome;
}

}  // namespace tarn::cli
