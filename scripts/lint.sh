#!/usr/bin/env bash
# The checks a machine makes of the code's form: every C++ file formatted as
# .clang-format says, and the .clang-tidy checks clean on the program's
# sources (not the tests), read from the clang/libc++ build's compile database
# (clang cannot parse libstdc++ 12's <expected>, so the g++ build's will not do).
#
#   scripts/lint.sh [BUILD_DIR]      (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
status=0

mapfile -t sources < <(git ls-files '*.cpp' '*.hpp' '*.inc' '*.cpp.in')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "lint: files not formatted; run: git ls-files '*.cpp' '*.hpp' '*.inc' '*.cpp.in' | xargs clang-format -i" >&2
  status=1
fi

if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no $build/compile_commands.json (cmake --preset fuzz first)" >&2
  exit 1
fi
root=$PWD
mapfile -t units < <(jq -r '.[].file' "$build/compile_commands.json" |
  grep "^$root/src/" | grep -v '_test\.cpp$' | sort -u)
if ! printf '%s\n' "${units[@]}" |
    xargs -P "$(nproc)" -n 8 clang-tidy-16 -p "$build" --quiet 2>/dev/null; then
  echo "lint: clang-tidy found faults (above)" >&2
  status=1
fi
exit $status
