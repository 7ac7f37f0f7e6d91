#pragma once
// Every command in one table, the way the dispatch, the usage lines of the
// general help and the completions read it. A new command is one new row
// and its handler.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::cli {

struct Command;
struct Subcommand;

// What every command gets besides its arguments.
struct Invocation {
  // The settings file --config named; blank for the one TARN_CONFIG names,
  // else the default one.
  std::string settingsFile;
  // The rows of the command that runs and of its word, once known.
  const Command* command = nullptr;
  const Subcommand* word = nullptr;
};

// Runs a command with the arguments after its word; returns the exit status.
using Handler = int (*)(const Invocation& in, std::span<const std::string> args);

// A word that picks what a command does: a `tarn config` command, a help
// topic, a shell.
struct Subcommand {
  std::string_view word;
  std::string_view help;  // one line, for the completions
  Handler run;
  std::string_view usage = {};  // what follows the word on its usage line
};

struct Command {
  std::string_view name;  // the word after "tarn"; blank for the dashboard
  std::string_view help;  // one line, for the completions
  Handler run;
  // What follows the name on the usage line; "{}" stands for the words
  // joined by "|".
  std::string_view usage = {};
  std::span<const Subcommand> words = {};  // the words that may follow the name
  std::string_view aliases = {};           // other spellings of the name, blank-separated
  // The exit status of a failure around the command, such as standard
  // output closed at start.
  int failure = 1;
};

// The commands, in the order of the usage lines and the completions; the
// dashboard first.
std::span<const Command> commands();

// The command a word names, by its name or an alias; null for none (the
// dashboard has no word).
const Command* findCommand(std::string_view word);

// The usage line: "tarn help [config|keys|update]".
std::string usageLine(const Command& command);
// A subcommand's usage line: "tarn config set <key> <value>".
std::string usageLine(const Command& command, const Subcommand& word);

// Runs the word of the invocation's command that `args` starts with, with
// the arguments after it; the help of the command when there is none, and
// `unknown` followed by the quoted word for a word it does not have.
int runWord(const Invocation& in, std::span<const std::string> args, std::string_view unknown,
            Handler help);

// Runs the command the first argument names (the dashboard when none does)
// with the rest; its exit status.
int dispatch(const Invocation& in, const std::vector<std::string>& args);

}  // namespace tarn::cli
