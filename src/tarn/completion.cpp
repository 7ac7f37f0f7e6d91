/*
 * Prints completion scripts for bash, zsh and fish, built at run time from the command table, the
 * flag tables and the settings, so the three draw on the same words. Helpers first turn those
 * tables into ordered lists and case patterns; bashScript() and zshScript() fill them into one
 * template each, while fishScript() writes one complete line per word or flag. In each script the
 * words typed so far decide whether commands, subcommands, settings keys or values are offered.
 * runCompletion() picks the script by shell name.
 */
#include "tarn/completion.hpp"

#include <fmt/core.h>

#include <array>
#include <vector>

#include "base/text.hpp"
#include "config/settings.hpp"
#include "tarn/cli.hpp"
#include "tarn/commands.hpp"
#include "tarn/flag_table.hpp"
#include "tarn/output.hpp"

namespace tarn::cli {
namespace {

// A word after the program or a command, and what it does.
struct WordEntry {
  // Named like the field of Subcommand, so that words() and fishWords() take a list of either
  // type.
  std::string_view word;
  std::string_view help;
};

// The commands' words (the dashboard has none).
std::vector<WordEntry> commandWords() {
  std::vector<WordEntry> out;
  for (const Command& c : commands()) {
    if (!c.name.empty()) out.push_back({c.name, c.help});
  }
  return out;
}

// The rows in the order of the completions: each in its place, but those
// that name another row to come before placed just before it.
template <class Row>
std::vector<const Row*> completionOrder(std::span<const Row> rows) {
  // Rows A, B and C with C marked to come before A give C, A, B. A marked row is added only when
  // the row it names is visited, so that one must exist and not be marked itself, or the marked
  // row is left out. The pointers lead into rows, which must outlive them.
  std::vector<const Row*> out;
  for (const Row& row : rows) {
    if (!row.completedBefore.empty()) continue;
    for (const Row& early : rows) {
      if (early.completedBefore == row.name) out.push_back(&early);
    }
    out.push_back(&row);
  }
  return out;
}

// The flags of a command, in the completions' order.
std::vector<CompletedFlag> flagsOf(Parser parser) {
  // Kept in a local because completionOrder() returns pointers into it; the rows are copied out
  // before it goes.
  const std::vector<CompletedFlag> flags = completedFlags(parser);
  std::vector<CompletedFlag> out;
  for (const CompletedFlag* f : completionOrder(std::span<const CompletedFlag>(flags))) {
    out.push_back(*f);
  }
  return out;
}

// A settings key, its description and the values it takes (blank-separated).
struct KeyEntry {
  // Strings and not views, because the joined choices are built for the entry and have no other
  // owner.
  std::string word;
  std::string help;
  std::string choices;
};

std::vector<KeyEntry> configKeys() {
  std::vector<KeyEntry> out;
  for (const config::Setting* s : completionOrder(config::settings())) {
    out.push_back({std::string(s->name), s->brief.empty() ? settingHelp(*s) : std::string(s->brief),
                   base::join(settingChoices(*s), " ")});
  }
  return out;
}

std::string flagWords(Parser parser) {
  std::string out;
  for (const CompletedFlag& f : flagsOf(parser)) {
    out += (out.empty() ? "--" : " --") + std::string(f.name);
  }
  return out;
}

template <class List>
std::string words(const List& list) {
  std::string out;
  for (const auto& w : list) out += (out.empty() ? "" : " ") + std::string(w.word);
  return out;
}

// Every flag of every command, once each.
std::vector<CompletedFlag> allFlags() {
  // The first flag of a name wins, in the order of the parsers below, so a name shared by commands
  // appears once in the case patterns. That first flag also decides whether the name takes a
  // value.
  std::vector<CompletedFlag> out;
  for (const Parser parser :
       {Parser::dashboard, Parser::update, Parser::check, Parser::configInit}) {
    for (CompletedFlag& f : flagsOf(parser)) {
      bool seen = false;
      for (const CompletedFlag& o : out) seen = seen || o.name == f.name;
      if (!seen) out.push_back(std::move(f));
    }
  }
  return out;
}

// The case patterns ("--a|--b") of the flags that take a value, split by
// whether the value is a file, has fixed choices, or is free text.
struct ValueFlagPatterns {
  // Used by the scripts to step over a flag and its value when they count the typed words. Each
  // flag in it is also in exactly one of the three groups below.
  std::string all;
  std::string files;
  std::string free;
  std::vector<CompletedFlag> withChoices;
};

ValueFlagPatterns valueFlags() {
  ValueFlagPatterns p;
  const auto join = [](std::string& into, std::string_view name) {
    into += (into.empty() ? "--" : "|--") + std::string(name);
  };
  for (const CompletedFlag& f : allFlags()) {
    if (!f.takesValue) continue;
    join(p.all, f.name);
    // The order matters: a flag marked as a file goes to the files even if it has choices too.
    if (f.file) {
      join(p.files, f.name);
    } else if (!f.choices.empty()) {
      p.withChoices.push_back(f);
    } else {
      join(p.free, f.name);
    }
  }
  return p;
}

std::string keyValueCases(std::string_view indent, std::string_view assign) {
  std::string out;
  for (const KeyEntry& k : configKeys()) {
    // A key with free text gets no branch, so nothing is offered for its value. With the choices a
    // and b and "words=" as assign, a branch ends in words="a b" ;;.
    if (k.choices.empty()) continue;
    out += fmt::format("{}{}) {}\"{}\" ;;\n", indent, k.word, assign, k.choices);
  }
  return out;
}

std::string bashScript() {
  const ValueFlagPatterns v = valueFlags();
  std::string choiceCases;
  for (const CompletedFlag& f : v.withChoices) {
    choiceCases +=
        fmt::format("    --{}) COMPREPLY=($(compgen -W \"{}\" -- \"$cur\")); return ;;\n", f.name,
                    base::join(f.choices, " "));
  }
  // This is a fmt template: doubled braces come out single and single ones name an argument, so
  // shell braces added here have to be doubled. The loop keeps the first three words that are
  // neither flags nor flag values as cmd, sub and key. A value flag skips one more word, or two
  // when an "=" stands between. After "tarn config set" cmd is config, sub is set and key is
  // blank, so the settings keys are offered.
  return fmt::format(
      R"(# bash completion for tarn
_tarn() {{
  local cur=${{COMP_WORDS[COMP_CWORD]}} prev=${{COMP_WORDS[COMP_CWORD-1]}}
  local cmd= sub= key= w= i words=
  # "--flag=value" arrives as three words: the flag, "=" and the value.
  if [[ $cur == = ]]; then cur=; prev=${{COMP_WORDS[COMP_CWORD-1]}}; fi
  if [[ $prev == = ]]; then prev=${{COMP_WORDS[COMP_CWORD-2]}}; fi
  for ((i = 1; i < COMP_CWORD; i++)); do
    w=${{COMP_WORDS[i]}}
    case $w in
      {all})
        [[ ${{COMP_WORDS[i+1]}} == = ]] && ((i++))
        ((i++))
        continue ;;
      -*|=) continue ;;
    esac
    if [[ -z $cmd ]]; then cmd=$w
    elif [[ -z $sub ]]; then sub=$w
    elif [[ -z $key ]]; then key=$w
    fi
  done
  case $prev in
{choiceCases}    {files})
      # No words of its own: bash completes a file name as it always does
      # (quoted, folders with "/").
      COMPREPLY=()
      compopt -o bashdefault -o default 2>/dev/null || COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    {free}) return ;;
  esac
  case $cmd in
    "")
      if [[ $cur == -* ]]; then words="{top}"; else words="{commands}"; fi ;;
    check) words="{check}" ;;
    update) words="{update}" ;;
    completion) [[ -z $sub ]] && words="{shells}" ;;
    help) [[ -z $sub ]] && words="{topics}" ;;
    config)
      if [[ -z $sub ]]; then words="{configCommands}"
      elif [[ $sub == init ]]; then words="{init}"
      elif [[ $sub == set && -z $key ]]; then words="{keys}"
      elif [[ $sub == set ]]; then
        case $key in
{keyValues}        esac
      fi ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}}
complete -F _tarn tarn
)",
      fmt::arg("all", v.all), fmt::arg("choiceCases", choiceCases), fmt::arg("files", v.files),
      fmt::arg("free", v.free), fmt::arg("top", flagWords(Parser::dashboard)),
      fmt::arg("commands", words(commandWords())), fmt::arg("check", flagWords(Parser::check)),
      fmt::arg("update", flagWords(Parser::update)), fmt::arg("shells", words(shells())),
      fmt::arg("topics", words(helpTopics())), fmt::arg("configCommands", words(configCommands())),
      fmt::arg("init", flagWords(Parser::configInit)), fmt::arg("keys", words(configKeys())),
      fmt::arg("keyValues", keyValueCases("          ", "words=")));
}

std::string zshScript() {
  const ValueFlagPatterns v = valueFlags();
  std::string choiceCases;
  for (const CompletedFlag& f : v.withChoices) {
    choiceCases +=
        fmt::format("    (--{}) compadd -- {}; return ;;\n", f.name, base::join(f.choices, " "));
  }
  std::string keyValues;
  // keyValueCases() does not fit here, as zsh gets the choices as an array: opts=(a b).
  for (const KeyEntry& k : configKeys()) {
    if (k.choices.empty()) continue;
    keyValues += fmt::format("          ({}) opts=({}) ;;\n", k.word, k.choices);
  }
  // The same walk as in bash, but zsh counts from 1 and words[1] is the program, so i starts at 2.
  // The last lines cover both ways of loading: autoloaded, the file's body runs as _tarn and calls
  // the function it has just defined; sourced, it registers that function with compdef.
  return fmt::format(
      R"(#compdef tarn
# zsh completion for tarn
_tarn() {{
  local cur=${{words[CURRENT]}} prev=${{words[CURRENT-1]}}
  local cmd= sub= key= w= i
  local -a opts
  for ((i = 2; i < CURRENT; i++)); do
    w=${{words[i]}}
    case $w in
      ({all}) ((i++)); continue ;;
      (-*) continue ;;
    esac
    if [[ -z $cmd ]]; then cmd=$w
    elif [[ -z $sub ]]; then sub=$w
    elif [[ -z $key ]]; then key=$w
    fi
  done
  case $prev in
{choiceCases}    ({files}) _files; return ;;
    ({free}) return ;;
  esac
  case $cmd in
    ('')
      if [[ $cur == -* ]]; then opts=({top}); else opts=({commands}); fi ;;
    (check) opts=({check}) ;;
    (update) opts=({update}) ;;
    (completion) [[ -z $sub ]] && opts=({shells}) ;;
    (help) [[ -z $sub ]] && opts=({topics}) ;;
    (config)
      if [[ -z $sub ]]; then opts=({configCommands})
      elif [[ $sub == init ]]; then opts=({init})
      elif [[ $sub == set && -z $key ]]; then opts=({keys})
      elif [[ $sub == set ]]; then
        case $key in
{keyValues}        esac
      fi ;;
  esac
  compadd -- $opts
}}
if [[ $funcstack[1] == _tarn ]]; then
  _tarn "$@"
else
  compdef _tarn tarn
fi
)",
      fmt::arg("all", v.all), fmt::arg("choiceCases", choiceCases), fmt::arg("files", v.files),
      fmt::arg("free", v.free), fmt::arg("top", flagWords(Parser::dashboard)),
      fmt::arg("commands", words(commandWords())), fmt::arg("check", flagWords(Parser::check)),
      fmt::arg("update", flagWords(Parser::update)), fmt::arg("shells", words(shells())),
      fmt::arg("topics", words(helpTopics())), fmt::arg("configCommands", words(configCommands())),
      fmt::arg("init", flagWords(Parser::configInit)), fmt::arg("keys", words(configKeys())),
      fmt::arg("keyValues", keyValues));
}

// fish quotes: single quotes, with backslash and quote escaped.
std::string fishQuote(std::string_view s) {
  // Nothing else is special inside fish single quotes, so the command substitutions in the
  // conditions reach complete as plain text and run at completion time, not when the script is
  // loaded. The text it's becomes 'it\'s'.
  std::string out = "'";
  for (char c : s) {
    if (c == '\\' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  return out + "'";
}

std::string fishFlags(std::string_view condition, Parser parser) {
  std::string out;
  for (const CompletedFlag& f : flagsOf(parser)) {
    out += fmt::format("complete -c tarn -n {} -l {}", fishQuote(condition), f.name);
    if (f.file) {
      // -F brings back the file names that the script's general -f turns off; -r says that the
      // flag needs a value.
      out += " -r -F";
    } else if (!f.choices.empty()) {
      out += " -x -a " + fishQuote(base::join(f.choices, " "));
    } else if (f.takesValue) {
      out += " -x";
    }
    out += " -d " + fishQuote(f.help) + "\n";
  }
  return out;
}

template <class List>
std::string fishWords(std::string_view condition, const List& list) {
  std::string out;
  for (const auto& w : list) {
    out += fmt::format("complete -c tarn -n {} -a {} -d {}\n", fishQuote(condition),
                       fishQuote(w.word), fishQuote(w.help));
  }
  return out;
}

std::string fishScript() {
  const std::string commandList = words(commandWords());
  const std::string configCommandList = words(configCommands());
  // True until one of the command words has been typed, so commands and dashboard flags are
  // offered only before that.
  const std::string top = "not __fish_seen_subcommand_from " + commandList;
  std::string out =
      "# fish completion for tarn\n"
      "complete -c tarn -f\n";
  out += fishWords(top, commandWords());
  out += fishFlags(top, Parser::dashboard);
  out += fishFlags("__fish_seen_subcommand_from check", Parser::check);
  out += fishFlags("__fish_seen_subcommand_from update", Parser::update);
  // commandline -opc gives the words before the cursor, the program included. A count of 2 is
  // "tarn completion", so only the word right after it is completed.
  out +=
      fishWords("__fish_seen_subcommand_from completion; and test (count (commandline -opc)) -eq 2",
                shells());
  out += fishWords("__fish_seen_subcommand_from help; and test (count (commandline -opc)) -eq 2",
                   helpTopics());
  out += fishWords("__fish_seen_subcommand_from config; and not __fish_seen_subcommand_from " +
                       configCommandList,
                   configCommands());
  out += fishFlags("__fish_seen_subcommand_from init", Parser::configInit);
  // Three finished words, "tarn config set", mean that the key comes next; with four, the fourth
  // is the key and its value comes next. fish counts from 1, hence the [4] below.
  const std::string atKey =
      "__fish_seen_subcommand_from config; and __fish_seen_subcommand_from set; and test (count "
      "(commandline -opc)) -eq 3";
  const std::vector<KeyEntry> keys = configKeys();
  out += fishWords(atKey, keys);
  for (const KeyEntry& k : keys) {
    if (k.choices.empty()) continue;
    out += fmt::format(
        "complete -c tarn -n {} -a {}\n",
        fishQuote("__fish_seen_subcommand_from set; and test (count (commandline -opc)) -eq 4; "
                  "and test (commandline -opc)[4] = " +
                  k.word),
        fishQuote(k.choices));
  }
  return out;
}

// The script is built in full before the write, and the exit status comes from the outcome of that
// write.
int printScript(std::string (*script)()) { return finish(writeText(stdout, script())); }

// clang-format off
const Subcommand kShells[] = {
    {.word = "bash", .help = "Bash", .run = [](const Invocation&, std::span<const std::string>) {
       return printScript(bashScript);
     }},
    {.word = "zsh", .help = "Z shell", .run = [](const Invocation&, std::span<const std::string>) {
       return printScript(zshScript);
     }},
    {.word = "fish", .help = "fish", .run = [](const Invocation&, std::span<const std::string>) {
       return printScript(fishScript);
     }},
};
// clang-format on

}  // namespace

std::span<const Subcommand> shells() { return kShells; }

int runCompletion(const Invocation& in, std::span<const std::string> args) {
  // Anything but one known shell ends in the usage line, a missing one too, whereas runWord()
  // would print a help text for it.
  if (args.size() == 1) {
    for (const Subcommand& shell : kShells) {
      if (shell.word == args.front()) return shell.run(in, {});
    }
  }
  return fatal(base::Error("usage: " + usageLine(*in.command)));
}

}  // namespace tarn::cli
