#!/usr/bin/env bash
# Installs a build into a temporary prefix and uses tarn from there: the
# program against the simulated server, the manual page and the completions.
#   install_test.sh BUILD_DIR KOMARI_SIM_BINARY
set -euo pipefail
build=$1
sim=$2
work=$(mktemp -d)
prefix=$work/prefix
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check_() { local name=$1; shift; if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi; }

cmake --install "$build" --prefix "$prefix" >/dev/null
export HOME=$work/home
mkdir -p "$HOME"
unset XDG_CONFIG_HOME TARN_CONFIG TARN_URL TARN_API_KEY NO_COLOR

for f in bin/tarn share/man/man1/tarn.1 share/bash-completion/completions/tarn \
    share/zsh/site-functions/_tarn share/fish/vendor_completions.d/tarn.fish share/doc/tarn/README.md; do
  check_ "installed $f" test -f "$prefix/$f"
done
# A plain install copies the program as built; --strip strips it, as
# Debian's tools do: no symbol table, no compiler notes.
check_ "the program is installed as built" cmp -s "$build/tarn" "$prefix/bin/tarn"
cmake --install "$build" --prefix "$work/stripped" --strip >/dev/null
sections=$(readelf -SW "$work/stripped/bin/tarn")
for section in .symtab .comment .note; do
  check_ "--strip leaves no $section section" bash -c '! grep -q "[]] $1 " <<<"$2"' _ "$section" "$sections"
done
check_ "the stripped program runs" bash -c "'$work/stripped/bin/tarn' version | grep -q '^tarn '"
check_ "tarn version runs" bash -c "'$prefix/bin/tarn' version | grep -q '^tarn '"

# The installed program against the simulated server; its first line is its URL.
coproc SIM { exec "$sim" --nodes 12; }
sim_pid=$SIM_PID
read -r url <&"${SIM[0]}"
check_ "--once --json from the prefix" \
  bash -c "[ \"\$('$prefix/bin/tarn' --once --json --url '$url' | jq .total)\" = 10 ]"
set +e
line=$("$prefix/bin/tarn" check --url "$url" --offline-critical 2)
status=$?
set -e
check_ "tarn check from the prefix" test "$status" = 2
check_ "tarn check says CRITICAL" bash -c "[[ '$line' == 'KOMARI CRITICAL - 7/10 online - offline: '* ]]"

# The manual page renders without a warning, and it lists every flag of the help.
page=$prefix/share/man/man1/tarn.1
check_ "groff renders the page without warnings" \
  bash -c "[ -z \"\$(groff -man -Tutf8 -ww -z '$page' 2>&1)\" ]"
if command -v mandoc >/dev/null; then
  lint=$(mandoc -T lint -W warning "$page" 2>&1 || true)
  check_ "mandoc finds nothing to warn of${lint:+:$'\n'$lint}" test -z "$lint"
else
  echo "skipped: mandoc is not installed"
fi
rendered=$(MANWIDTH=100 man -l "$page" 2>"$work/man.err")
check_ "man -l renders the page without warnings" test ! -s "$work/man.err"
check_ "man finds the page under the prefix" bash -c "MANPATH='$prefix/share/man' man -w tarn | grep -q '$page'"
missing=
for flag in $("$prefix/bin/tarn" help | sed -n '/^Flags:/,/^$/s/^  \(--[a-z-]*\).*/\1/p') \
            $("$prefix/bin/tarn" check -h | sed -n '/^Flags:/,/^$/s/^  \(--[a-z-]*\).*/\1/p'); do
  grep -q -e "$flag" <<<"$rendered" || missing="$missing $flag"
done
check_ "the page lists every flag${missing:+ (missing:$missing)}" test -z "$missing"
for heading in SYNOPSIS OPTIONS SETTINGS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
  check_ "the page has $heading" grep -q "^$heading" <<<"$rendered"
done
synopsis=$(sed -n '/^SYNOPSIS/,/^[A-Z]/{/^ /p}' <<<"$rendered" | sed 's/^ *//')
check_ "the synopsis is the help's usage, each line once" \
  test "$synopsis" = "$("$prefix/bin/tarn" help | sed -n '/^Usage:/,/^$/{/^  /s/^  //p}')"
check_ "SEE ALSO names the installed README" \
  bash -c "sed -n '/^SEE ALSO/,\$p' <<<\"\$1\" | grep -q /usr/share/doc/tarn/README.md" _ "$rendered"

# bash finds the installed completion and completes with it.
got=$(bash --norc --noprofile -c "source '$prefix/share/bash-completion/completions/tarn'
  COMP_WORDS=(tarn comp); COMP_CWORD=1; _tarn; echo \"\${COMPREPLY[*]}\"")
check_ "bash completes from the installed script" test "$got" = completion

[ "$failures" -eq 0 ]
