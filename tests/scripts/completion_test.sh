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

# File names complete in an interactive bash as bash completes them: typed
# into a bash on a tmux pane, Tab, then a key that writes the edited line to
# a file and signals the test through tmux.
if command -v tmux >/dev/null; then
  files=$work/files
  mkdir -p "$files/folder" "$files/other folder"
  touch "$files/my conf.json" "$files/settings.json" "$files/ca.pem"
  socket=tarn-completion-$$
  cat >"$work/bashrc" <<RC
PS1='\$ '
source '$work/tarn.bash'
bind -x '"\\C-x\\C-l": printf "%s\\n" "\$READLINE_LINE" >"$work/line"; tmux -L $socket wait-for -S line'
cd '$files'
RC
  tmux -L "$socket" -f /dev/null new-session -d -x 200 -y 20 \
    "env -i PATH='$PATH' HOME='$work' TERM=screen bash --noprofile --rcfile '$work/bashrc' -i"
  trap 'tmux -L "$socket" kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT
  # Types TEXT, then Tab; prints the line bash holds afterwards.
  bash_tab() {
    tmux -L "$socket" send-keys C-u && tmux -L "$socket" send-keys -l "$1" &&
      tmux -L "$socket" send-keys Tab C-x C-l
    timeout 60 tmux -L "$socket" wait-for line
    cat "$work/line"
  }
  while IFS='|' read -r name typed want; do
    check "bash, Tab: $name" "$want" "$(bash_tab "$typed")"
  done <<CASES
a file with a blank after --config|tarn --config $files/my|tarn --config $files/my\\ conf.json 
a folder after --config, with /|tarn --config $files/fo|tarn --config $files/folder/
a folder with a blank|tarn --config $files/oth|tarn --config $files/other\\ folder/
a file in the current folder|tarn --config sett|tarn --config settings.json 
--config=FILE|tarn --config=$files/my|tarn --config=$files/my\\ conf.json 
a file after --ca-file of update|tarn update --ca-file ca|tarn update --ca-file ca.pem 
a file after --ca-file of check|tarn check --ca-file $files/my|tarn check --ca-file $files/my\\ conf.json 
a command, not a file|tarn conf|tarn config 
a flag value, not a file|tarn --sort up|tarn --sort uptime 
CASES
else
  echo "skipped: bash in a terminal (tmux is not installed)"
fi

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
