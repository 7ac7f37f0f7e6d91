#pragma once
// A command-line flag parser with the conventions of Go's flag package: one or
// two leading dashes, "-name=value" or "-name value" for text and duration
// flags, booleans switched on by their name alone (or given true/false after
// "="), and parsing that stops at the first non-flag argument or after "--".

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/time.hpp"

namespace tarn::cli {

// How a parse ended.
enum class ParseOutcome {
  ok,     // all flags parsed; see FlagSet::args() for the rest
  help,   // -h or -help was given: the usage text went to the output stream
  error,  // a syntax error: its line and the usage text went to the error stream
};

// The exit status Go's flag package gives each outcome: 0 for ok and help,
// 2 for an error.
[[nodiscard]] int exitStatus(ParseOutcome outcome);

class FlagSet {
 public:
  // Prints the usage text to the given stream.
  using UsageAction = std::function<void(std::FILE*)>;

  // `name` appears in the default usage text, "Usage of <name>:".
  explicit FlagSet(std::string name);

  // Registers a flag. The target receives the default now and the parsed
  // value later; it must outlive the parse. Names must be unique.
  void textFlag(std::string name, std::string* target, std::string defaultValue,
                std::string description);
  void boolFlag(std::string name, bool* target, bool defaultValue, std::string description);
  void durationFlag(std::string name, base::Duration* target, base::Duration defaultValue,
                    std::string description);
  // A text flag that may be given several times; each value is appended.
  void listFlag(std::string name, std::vector<std::string>* target, std::string description);

  // Replaces the default usage text (the flag listing).
  void setUsage(UsageAction usage);
  // Receives the message of a syntax error instead of the error stream,
  // which then gets neither the message nor the usage text.
  using ErrorAction = std::function<void(const std::string&)>;
  void setErrorAction(ErrorAction action);
  // Where help output (out) and error lines with the usage after them (err)
  // go; stdout and stderr unless changed.
  void setOutput(std::FILE* out, std::FILE* err);

  // Parses `args` (without the program or subcommand word).
  [[nodiscard]] ParseOutcome parse(std::span<const std::string> args);

  // The arguments left after the flags.
  const std::vector<std::string>& args() const { return rest_; }
  // True when the flag was given on the command line.
  bool isSet(std::string_view name) const;

  // Writes the default usage text: "Usage of <name>:" and the flag listing.
  void printDefaults(std::FILE* to) const;

 private:
  struct Flag {
    std::string name;
    std::string description;
    std::string defaultText;  // the default as text, for the listing
    std::variant<std::string*, bool*, base::Duration*, std::vector<std::string>*> target;
    bool set = false;
  };

  Flag* find(std::string_view name);
  // Parses one flag from the front of `args`; returns false when parsing
  // stops, with `outcome` telling why.
  bool parseOne(std::span<const std::string>& args, ParseOutcome& outcome);
  ParseOutcome fail(const std::string& message);

  std::string name_;
  std::vector<Flag> flags_;
  UsageAction usage_;
  ErrorAction errorAction_;
  std::FILE* out_ = stdout;
  std::FILE* err_ = stderr;
  std::vector<std::string> rest_;
};

}  // namespace tarn::cli
