#include "tarn/completion.hpp"

#include <fmt/core.h>

#include <array>
#include <vector>

namespace tarn::cli {
namespace {

// One flag. `value` names what it takes ("" for a switch); `choices` lists
// the words it accepts, blank-separated, when there is a fixed set.
struct FlagSpec {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  std::string_view choices = "";
};

bool takesFile(const FlagSpec& f) { return f.value == "PATH" || f.value == "FILE"; }

// The dashboard's flags; --config works before any command too.
constexpr std::array kTopFlags = {
    FlagSpec{"url", "URL", "Komari base URL"},
    FlagSpec{"api-key", "KEY", "Komari API key, sent as a Bearer token"},
    FlagSpec{"interval", "DURATION", "refresh interval"},
    FlagSpec{"timeout", "DURATION", "HTTP timeout"},
    FlagSpec{"sheet", "", "show the boxed sheet layout"},
    FlagSpec{"line", "", "show one server block after another"},
    FlagSpec{"ascii", "", "use ASCII-only rendering"},
    FlagSpec{"no-color", "", "disable ANSI color"},
    FlagSpec{"once", "", "fetch once and print a summary"},
    FlagSpec{"json", "", "with --once, print the summary as one JSON line"},
    FlagSpec{"filter", "TEXT", "show only the servers that match TEXT"},
    FlagSpec{"sort", "KEY", "sort the servers", "server name status cpu ram disk net uptime expiry"},
    FlagSpec{"sort-reverse", "", "reverse the sort order"},
    FlagSpec{"mouse", "", "use the mouse in the dashboard"},
    FlagSpec{"config", "PATH", "config file path"},
};

constexpr std::array kUpdateFlags = {
    FlagSpec{"check", "", "check for an update without installing it"},
    FlagSpec{"tag", "TAG", "install a specific release tag"},
    FlagSpec{"api-url", "URL", "Gitea repository API URL"},
    FlagSpec{"timeout", "DURATION", "HTTP timeout"},
};

constexpr std::array kCheckFlags = {
    FlagSpec{"offline-warning", "N", "WARNING when N or more servers are offline"},
    FlagSpec{"offline-critical", "N", "CRITICAL when N or more servers are offline"},
    FlagSpec{"cpu-warning", "P", "WARNING at this CPU percent"},
    FlagSpec{"cpu-critical", "P", "CRITICAL at this CPU percent"},
    FlagSpec{"ram-warning", "P", "WARNING at this memory percent"},
    FlagSpec{"ram-critical", "P", "CRITICAL at this memory percent"},
    FlagSpec{"disk-warning", "P", "WARNING at this disk percent"},
    FlagSpec{"disk-critical", "P", "CRITICAL at this disk percent"},
    FlagSpec{"expiry-warning", "DURATION", "WARNING when a paid server expires within this"},
    FlagSpec{"expiry-critical", "DURATION", "CRITICAL when a paid server expires within this"},
    FlagSpec{"filter", "TEXT", "check only the servers that match TEXT"},
    FlagSpec{"url", "URL", "Komari base URL"},
    FlagSpec{"api-key", "KEY", "Komari API key, sent as a Bearer token"},
    FlagSpec{"timeout", "DURATION", "HTTP timeout"},
    FlagSpec{"config", "PATH", "config file path"},
};

constexpr std::array kInitFlags = {
    FlagSpec{"force", "", "overwrite existing config"},
};

// A word after the program or a command, and what it does.
struct WordSpec {
  std::string_view word;
  std::string_view help;
  std::string_view choices = "";  // for settings keys: the values they take
};

constexpr std::array kCommands = {
    WordSpec{"version", "print the version"},
    WordSpec{"update", "update tarn from Gitea Releases"},
    WordSpec{"config", "persistent settings"},
    WordSpec{"check", "check the servers for a monitoring system"},
    WordSpec{"completion", "print a shell completion script"},
    WordSpec{"help", "show help"},
};

constexpr std::array kConfigCommands = {
    WordSpec{"path", "print the settings path"},
    WordSpec{"init", "write a settings file with the defaults"},
    WordSpec{"show", "print the settings"},
    WordSpec{"set", "change one setting"},
    WordSpec{"help", "show the settings help"},
};

constexpr std::array kConfigKeys = {
    WordSpec{"url", "Komari base URL"},
    WordSpec{"api-key", "Komari API key"},
    WordSpec{"interval", "refresh interval"},
    WordSpec{"timeout", "HTTP timeout"},
    WordSpec{"mode", "sheet or line", "sheet line"},
    WordSpec{"filter", "the servers to show"},
    WordSpec{"sort", "sort key", "server name status cpu ram disk net uptime expiry"},
    WordSpec{"sort-reverse", "true or false", "true false"},
    WordSpec{"mouse", "true or false", "true false"},
    WordSpec{"ascii", "true or false", "true false"},
    WordSpec{"no-color", "true or false", "true false"},
};

constexpr std::array kHelpTopics = {
    WordSpec{"config", "settings"},
    WordSpec{"keys", "dashboard keys"},
    WordSpec{"update", "self-update"},
};

constexpr std::array kShells = {
    WordSpec{"bash", "Bash"},
    WordSpec{"zsh", "Z shell"},
    WordSpec{"fish", "fish"},
};

template <std::size_t N>
std::string flagWords(const std::array<FlagSpec, N>& flags) {
  std::string out;
  for (const FlagSpec& f : flags) out += (out.empty() ? "--" : " --") + std::string(f.name);
  return out;
}

template <std::size_t N>
std::string words(const std::array<WordSpec, N>& list) {
  std::string out;
  for (const WordSpec& w : list) out += (out.empty() ? "" : " ") + std::string(w.word);
  return out;
}

// Every flag of every command, once each.
std::vector<FlagSpec> allFlags() {
  std::vector<FlagSpec> out;
  const auto add = [&out](std::span<const FlagSpec> flags) {
    for (const FlagSpec& f : flags) {
      bool seen = false;
      for (const FlagSpec& o : out) seen = seen || o.name == f.name;
      if (!seen) out.push_back(f);
    }
  };
  add(kTopFlags);
  add(kUpdateFlags);
  add(kCheckFlags);
  add(kInitFlags);
  return out;
}

// The case patterns ("--a|--b") of the flags that take a value, split by
// whether the value is a file, has fixed choices, or is free text.
struct ValueFlagPatterns {
  std::string all;
  std::string files;
  std::string free;
  std::vector<FlagSpec> withChoices;
};

ValueFlagPatterns valueFlags() {
  ValueFlagPatterns p;
  const auto join = [](std::string& into, std::string_view name) {
    into += (into.empty() ? "--" : "|--") + std::string(name);
  };
  for (const FlagSpec& f : allFlags()) {
    if (f.value.empty()) continue;
    join(p.all, f.name);
    if (takesFile(f)) {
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
  for (const WordSpec& k : kConfigKeys) {
    if (k.choices.empty()) continue;
    out += fmt::format("{}{}) {}\"{}\" ;;\n", indent, k.word, assign, k.choices);
  }
  return out;
}

std::string bashScript() {
  const ValueFlagPatterns v = valueFlags();
  std::string choiceCases;
  for (const FlagSpec& f : v.withChoices) {
    choiceCases += fmt::format(
        "    --{}) COMPREPLY=($(compgen -W \"{}\" -- \"$cur\")); return ;;\n", f.name, f.choices);
  }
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
{choiceCases}    {files}) COMPREPLY=($(compgen -f -- "$cur")); return ;;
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
      fmt::arg("free", v.free), fmt::arg("top", flagWords(kTopFlags)),
      fmt::arg("commands", words(kCommands)), fmt::arg("check", flagWords(kCheckFlags)),
      fmt::arg("update", flagWords(kUpdateFlags)), fmt::arg("shells", words(kShells)),
      fmt::arg("topics", words(kHelpTopics)), fmt::arg("configCommands", words(kConfigCommands)),
      fmt::arg("init", flagWords(kInitFlags)), fmt::arg("keys", words(kConfigKeys)),
      fmt::arg("keyValues", keyValueCases("          ", "words=")));
}

std::string zshScript() {
  const ValueFlagPatterns v = valueFlags();
  std::string choiceCases;
  for (const FlagSpec& f : v.withChoices) {
    choiceCases += fmt::format("    (--{}) compadd -- {}; return ;;\n", f.name, f.choices);
  }
  std::string keyValues;
  for (const WordSpec& k : kConfigKeys) {
    if (k.choices.empty()) continue;
    keyValues += fmt::format("          ({}) opts=({}) ;;\n", k.word, k.choices);
  }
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
      fmt::arg("free", v.free), fmt::arg("top", flagWords(kTopFlags)),
      fmt::arg("commands", words(kCommands)), fmt::arg("check", flagWords(kCheckFlags)),
      fmt::arg("update", flagWords(kUpdateFlags)), fmt::arg("shells", words(kShells)),
      fmt::arg("topics", words(kHelpTopics)), fmt::arg("configCommands", words(kConfigCommands)),
      fmt::arg("init", flagWords(kInitFlags)), fmt::arg("keys", words(kConfigKeys)),
      fmt::arg("keyValues", keyValues));
}

// fish quotes: single quotes, with backslash and quote escaped.
std::string fishQuote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\\' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  return out + "'";
}

std::string fishFlags(std::string_view condition, std::span<const FlagSpec> flags) {
  std::string out;
  for (const FlagSpec& f : flags) {
    out += fmt::format("complete -c tarn -n {} -l {}", fishQuote(condition), f.name);
    if (takesFile(f)) {
      out += " -r -F";
    } else if (!f.choices.empty()) {
      out += " -x -a " + fishQuote(f.choices);
    } else if (!f.value.empty()) {
      out += " -x";
    }
    out += " -d " + fishQuote(f.help) + "\n";
  }
  return out;
}

std::string fishWords(std::string_view condition, std::span<const WordSpec> list) {
  std::string out;
  for (const WordSpec& w : list) {
    out += fmt::format("complete -c tarn -n {} -a {} -d {}\n", fishQuote(condition),
                       fishQuote(w.word), fishQuote(w.help));
  }
  return out;
}

std::string fishScript() {
  const std::string commands = words(kCommands);
  const std::string configCommands = words(kConfigCommands);
  const std::string top = "not __fish_seen_subcommand_from " + commands;
  std::string out =
      "# fish completion for tarn\n"
      "complete -c tarn -f\n";
  out += fishWords(top, kCommands);
  out += fishFlags(top, kTopFlags);
  out += fishFlags("__fish_seen_subcommand_from check", kCheckFlags);
  out += fishFlags("__fish_seen_subcommand_from update", kUpdateFlags);
  out += fishWords("__fish_seen_subcommand_from completion; and test (count (commandline -opc)) -eq 2",
                   kShells);
  out += fishWords("__fish_seen_subcommand_from help; and test (count (commandline -opc)) -eq 2",
                   kHelpTopics);
  out += fishWords("__fish_seen_subcommand_from config; and not __fish_seen_subcommand_from " +
                       configCommands,
                   kConfigCommands);
  out += fishFlags("__fish_seen_subcommand_from init", kInitFlags);
  const std::string atKey =
      "__fish_seen_subcommand_from config; and __fish_seen_subcommand_from set; and test (count "
      "(commandline -opc)) -eq 3";
  out += fishWords(atKey, kConfigKeys);
  for (const WordSpec& k : kConfigKeys) {
    if (k.choices.empty()) continue;
    out += fmt::format(
        "complete -c tarn -n {} -a {}\n",
        fishQuote("__fish_seen_subcommand_from set; and test (count (commandline -opc)) -eq 4; "
                  "and test (commandline -opc)[4] = " +
                  std::string(k.word)),
        fishQuote(k.choices));
  }
  return out;
}

}  // namespace

base::Result<std::string> completionScript(std::string_view shell) {
  if (shell == "bash") return bashScript();
  if (shell == "zsh") return zshScript();
  if (shell == "fish") return fishScript();
  return base::fail("usage: tarn completion bash|zsh|fish");
}

base::Status handleCompletion(std::span<const std::string> args) {
  if (args.size() != 1) return base::fail("usage: tarn completion bash|zsh|fish");
  const auto script = completionScript(args.front());
  if (!script) return base::fail(script.error());
  fmt::print("{}", *script);
  return {};
}

}  // namespace tarn::cli
