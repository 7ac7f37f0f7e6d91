#!/usr/bin/env bash
# Loads the completion scripts tarn prints into the real shells and completes
# a few command lines with them.
#   completion_test.sh TARN_BINARY
set -euo pipefail
tarn=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tarn" completion bash >"$work/tarn.bash"
"$tarn" completion zsh >"$work/_tarn"
"$tarn" completion fish >"$work/tarn.fish"

failures=0
check() {  # NAME WANT GOT
  if [ "$2" = "$3" ]; then echo "ok: $1"
  else printf 'FAILED: %s\n  want: %s\n  got:  %s\n' "$1" "$2" "$3"; failures=$((failures + 1)); fi
}

# Completes the words of a command line (the last one is being typed) in bash.
bash_complete() {
  bash --norc --noprofile -c '
    source "$1"; shift
    complete -p tarn
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _tarn tarn "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    echo "${COMPREPLY[*]}"' bash "$work/tarn.bash" "$@"
}

check "bash registers the function" "complete -F _tarn tarn" "$(bash_complete tarn '' | sed -n 1p)"
while IFS='|' read -r name line want; do
  read -r -a words <<<"$line"
  case $line in *' ') words+=('') ;; esac
  check "bash: $name" "$want" "$(bash_complete "${words[@]}" | sed -n 2p)"
done <<'CASES'
commands|tarn |version update config check completion help
commands by prefix|tarn c|config check completion
top flags by prefix|tarn --a|--api-key --ascii
flags after a value|tarn --url https://k.example.com --j|--json
check flags|tarn check --offline-|--offline-warning --offline-critical
check flag value is free text|tarn check --cpu-warning |
shells|tarn completion |bash zsh fish
help topics|tarn help |config keys update
config commands|tarn config |path init show set help
config keys|tarn config set |url api-key interval timeout mode filter sort sort-reverse mouse ascii no-color ca-file headers
config key values|tarn config set mode |sheet line
sort keys|tarn --sort |server name status cpu ram disk net uptime expiry
sort keys after = (bash splits the word there)|tarn --sort = c|cpu
config boolean values|tarn config set no-color t|true
init flag|tarn config init --|--force
update flags|tarn update --|--check --tag --api-url --timeout --ca-file
header value is free text|tarn --header |
check takes the site flags|tarn check --h|--header
--config before a command|tarn --config x.json config s|show set
CASES

# A file name after --config.
touch "$work/settings.json"
check "bash: files after --config" "$work/settings.json" \
  "$(bash_complete tarn --config "$work/sett" | sed -n 2p)"
check "bash: files after --ca-file" "$work/settings.json" \
  "$(bash_complete tarn update --ca-file "$work/sett" | sed -n 2p)"

if command -v zsh >/dev/null; then
  zsh -n "$work/_tarn" && echo "ok: zsh syntax" || { echo "FAILED: zsh syntax"; failures=$((failures + 1)); }
  # compinit finds the function through fpath, as an installed _tarn is found.
  got=$(HOME="$work" zsh -f -c 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -D; print -r -- ${_comps[tarn]}' zsh "$work")
  check "zsh: compinit knows tarn" "_tarn" "$got"
  # The function itself, with compadd and compdef standing in for the
  # completion system's own.
  zsh_complete() {
    zsh -f -c 'compdef() { :; }; compadd() { shift; print -r -- "$*"; }; _files() { print -r -- FILES; }
      source "$1"; shift; words=("$@"); CURRENT=$#; _tarn' zsh "$work/_tarn" "$@"
  }
  check "zsh: commands" "version update config check completion help" "$(zsh_complete tarn '')"
  check "zsh: check flags" "$(bash_complete tarn check -- | sed -n 2p)" "$(zsh_complete tarn check --)"
  check "zsh: config key values" "sheet line" "$(zsh_complete tarn config set mode '')"
  check "zsh: files after --config" "FILES" "$(zsh_complete tarn --config '')"
else
  echo "skipped: zsh is not installed"
fi

if command -v fish >/dev/null; then
  fish -n "$work/tarn.fish" && echo "ok: fish syntax" || { echo "FAILED: fish syntax"; failures=$((failures + 1)); }
  fish_complete() {
    HOME="$work" XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" fish --no-config -c \
      "source '$work/tarn.fish'; complete -C '$1'" | cut -f1 | tr '\n' ' ' | sed 's/ $//'
  }
  check "fish: commands" "check completion config help update version" \
    "$(fish_complete 'tarn ' | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')"
  check "fish: update flags" "--check" "$(fish_complete 'tarn update --ch')"
  check "fish: config keys" "api-key ascii ca-file filter headers interval mode mouse no-color sort sort-reverse timeout url" \
    "$(fish_complete 'tarn config set ' | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')"
  check "fish: key values" "line sheet" \
    "$(fish_complete 'tarn config set mode ' | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')"
else
  echo "skipped: fish is not installed"
fi

[ "$failures" -eq 0 ]
