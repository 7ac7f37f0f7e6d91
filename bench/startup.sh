#!/usr/bin/env bash
# Start-up cost of `tarn version` next to `htop --version` and `curl --version`,
# timed by hyperfine (many runs, warm caches), with the shared libraries each
# program maps and the relocations the dynamic linker processes for it.
#
# usage: bench/startup.sh [NAME=TARN]...   (default: tarn=build/bench/tarn)
#   give two binaries to compare builds side by side in one run
# Goal: tarn at most twice htop's time.
set -euo pipefail

for tool in hyperfine htop curl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/bootstrap.sh bench)" >&2; exit 1; }
done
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

csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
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
