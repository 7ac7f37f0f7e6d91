#!/usr/bin/env bash
# Start-up cost of `tarn version` next to `htop --version` and `curl --version`,
# timed by hyperfine (many runs, warm caches), with the shared libraries each
# program maps and the relocations the dynamic linker processes for it.
#
# usage: bench/startup.sh [--once SIM] [NAME=TARN]...   (default: tarn=build/bench/tarn)
#   give two binaries to compare builds side by side in one run
#   --once SIM   also time `tarn --once` against komari-sim (the binary SIM)
#                with 50 nodes and an API key on 127.0.0.1: start-up plus the
#                first refresh, so that a library opened on first use is
#                counted where the dashboard pays for it
# Goal: tarn at most twice htop's time.
set -euo pipefail

for tool in hyperfine htop curl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/bootstrap.sh bench)" >&2; exit 1; }
done
sim=""
if [ "${1:-}" = --once ]; then
  sim=$(realpath "${2:?--once needs the komari-sim binary}")
  shift 2
fi
[ $# -eq 0 ] && set -- tarn=build/bench/tarn

names=(htop curl)
declare -A commands=([htop]="htop --version" [curl]="curl --version")
for pair in "$@"; do
  names+=("${pair%%=*}")
  commands[${pair%%=*}]="$(realpath "${pair#*=}") version"
done

printf '%-12s %10s %12s\n' "" "libraries" "relocations"
for name in "${names[@]}"; do
  read -r -a cmd <<<"${commands[$name]}"
  libs=$(ldd "$(command -v "${cmd[0]}")" | grep -c '=>' || true)
  relocs=$(LD_DEBUG=statistics "${cmd[@]}" 2>&1 >/dev/null |
    awk '/ number of relocations:/ {print $NF; exit}')
  printf '%-12s %10d %12d\n' "$name" "$libs" "$relocs"
done
echo

. "$(dirname "$0")/first_url.sh"
csv=$(mktemp)
work=$(mktemp -d)
simPid=""
trap 'rm -f "$csv"; [ -n "$simPid" ] && kill "$simPid" 2>/dev/null; rm -rf "$work"' EXIT
if [ -n "$sim" ]; then
  key=bench-api-key-0123456789
  "$sim" --port 0 --nodes 50 --api-key "$key" >"$work/sim.out" 2>&1 &
  simPid=$!
  url=$(firstURL "$work/sim.out" http)
  for pair in "$@"; do
    names+=("${pair%%=*}/once")
    commands[${pair%%=*}/once]="$(realpath "${pair#*=}") --once --url $url --api-key $key"
  done
fi
# An empty settings folder, so that no user's file changes what is timed.
export HOME=$work XDG_CONFIG_HOME=$work
args=()
for name in "${names[@]}"; do args+=(-n "$name" "${commands[$name]}"); done
hyperfine -N --warmup 20 --runs 300 "${args[@]}" --export-csv "$csv" >/dev/null 2>&1
# command,mean,stddev,median,user,system,min,max (seconds)
awk -F, 'NR > 1 {name[NR] = $1; median[$1] = $4 * 1000; last = NR}
  END {
    printf "%-12s %12s %10s\n", "", "median (ms)", "/ htop"
    for (i = 2; i <= last; i++)
      printf "%-12s %12.2f %10.2f\n", name[i], median[name[i]], median[name[i]] / median["htop"]
  }' "$csv"
