/*
 * Picks the handler for a command line from one table and builds the usage lines from the same
 * rows. dispatch() matches the first argument against names and aliases, stores the row in a copy
 * of the invocation and calls its handler with the rest. A handler with words of its own can pass
 * them to runWord(), which does the same one level down. Row 0 must stay the dashboard, as
 * dispatch() falls back to it by index.
 */
#include "tarn/command_table.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "tarn/check.hpp"
#include "tarn/cli.hpp"
#include "tarn/commands.hpp"
#include "tarn/completion.hpp"

namespace tarn::cli {
namespace {

int version(const Invocation&, std::span<const std::string>) {
  printVersion();
  return 0;
}

// clang-format off
const Command kCommands[] = {
    {.name = "", .help = "the dashboard", .run = runDashboard, .usage = "[flags]"},
    {.name = "version", .help = "print the version", .run = version, .aliases = "--version -v"},
    {.name = "update", .help = "update tarn from Gitea Releases", .run = runUpdate,
     .usage = "[--check] [--tag v0.1.0]"},
    {.name = "config", .help = "persistent settings", .run = runConfig, .usage = "<{}>",
     .words = configCommands()},
    {.name = "check", .help = "check the servers for a monitoring system", .run = runCheck,
     .usage = "[flags]", .failure = 3},
    {.name = "completion", .help = "print a shell completion script", .run = runCompletion,
     .usage = "{}", .words = shells()},
    {.name = "help", .help = "show help", .run = runHelp, .usage = "[{}]", .words = helpTopics(),
     .aliases = "--help -h"},
};
// clang-format on

bool names(const Command& c, std::string_view word) {
  // An empty argument would otherwise equal the dashboard's empty name.
  if (c.name.empty()) return false;
  if (c.name == word) return true;
  std::string_view rest = c.aliases;
  while (!rest.empty()) {
    const auto blank = rest.find(' ');
    if (rest.substr(0, blank) == word) return true;
    // At the last alias find() gives npos, and npos + 1 wraps to 0, which would start over at the
    // same text for ever.
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  return false;
}

}  // namespace

std::span<const Command> commands() { return kCommands; }

const Command* findCommand(std::string_view word) {
  for (const Command& c : kCommands) {
    if (names(c, word)) return &c;
  }
  return nullptr;
}

int runWord(const Invocation& in, std::span<const std::string> args, std::string_view unknown,
            Handler help) {
  if (args.empty()) return help(in, args);
  for (const Subcommand& w : in.command->words) {
    if (w.word != args.front()) continue;
    // A copy, so the handler sees its own row while the caller's invocation stays as it was.
    Invocation sub = in;
    sub.word = &w;
    return w.run(sub, args.subspan(1));
  }
  return fatal(base::Error(std::string(unknown) + " " + base::quote(args.front())));
}

std::string usageLine(const Command& command) {
  std::string line = "tarn";
  if (!command.name.empty()) (line += ' ') += command.name;
  if (command.usage.empty()) return line;
  std::vector<std::string_view> words;
  for (const Subcommand& w : command.words) words.push_back(w.word);
  std::string usage(command.usage);
  // Only the first "{}" is filled in: the completion row gives "tarn completion bash|zsh|fish".
  if (const auto at = usage.find("{}"); at != std::string::npos) {
    usage.replace(at, 2, base::join(words, "|"));
  }
  return line + ' ' + usage;
}

std::string usageLine(const Command& command, const Subcommand& word) {
  std::string line = "tarn " + std::string(command.name) + ' ' + std::string(word.word);
  if (!word.usage.empty()) (line += ' ') += word.usage;
  return line;
}

int dispatch(const Invocation& in, const std::vector<std::string>& args) {
  if (!args.empty()) {
    const std::string& first = args.front();
    // Looked up before the dash test below, so that --version and -h reach their rows as aliases
    // instead of going to the dashboard as flags.
    if (const Command* c = findCommand(first)) {
      Invocation run = in;
      run.command = c;
      return c->run(run, std::span<const std::string>(args).subspan(1));
    }
    if (!first.empty() && first.front() != '-') {
      return usageError(base::Error("unknown command " + base::quote(first)));
    }
  }
  // No word was taken off, so the dashboard gets the arguments whole, the first one included.
  Invocation run = in;
  run.command = &kCommands[0];
  return kCommands[0].run(run, args);
}

}  // namespace tarn::cli
