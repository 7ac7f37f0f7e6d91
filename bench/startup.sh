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
#                counted where the dashboard pays for it; and then again with
#                0, 50, 100 and 300 ms of delay per exchange (komari-sim
#                --latency), against a server that answers batches and one
#                that refuses them (--no-batches), in round trips too
# Goals: tarn at most twice htop's time; `tarn --once` at 100 ms a round trip
# at most 2.3 round trips where batches are answered, and at most one more
# than the eight single exchanges of a refresh where they are refused.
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

[ -z "$sim" ] && exit 0
# `tarn --once` over a slow link: every exchange waits the delay once.
echo
printf '%-26s %12s %12s\n' "tarn --once, 50 nodes" "median (ms)" "round trips"
for pair in "$@"; do
  bin=$(realpath "${pair#*=}")
  for ms in 0 50 100 300; do
    for mode in batches refused; do
      extra=()
      [ "$mode" = refused ] && extra=(--no-batches)
      out="$work/sim-$ms-$mode.out"
      "$sim" --port 0 --nodes 50 --api-key "$key" --latency "${ms}ms" "${extra[@]}" >"$out" 2>&1 &
      pid=$!
      u=$(firstURL "$out" http)
      runs=10
      [ "$ms" = 0 ] && runs=100
      hyperfine -N --warmup 2 --runs "$runs" "$bin --once --url $u --api-key $key" \
        --export-csv "$csv" >/dev/null 2>&1
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      awk -F, -v name="${pair%%=*} ${ms} ms $mode" -v ms="$ms" 'NR == 2 {
        median = $4 * 1000
        if (ms > 0) printf "%-26s %12.1f %12.2f\n", name, median, median / ms
        else printf "%-26s %12.1f %12s\n", name, median, "-"
      }' "$csv"
    done
  done
done
