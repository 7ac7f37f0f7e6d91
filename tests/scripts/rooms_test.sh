#!/usr/bin/env bash
# Names each include in a room of src/tui that reaches a room above its own,
# or a Komari header from the rooms that know no Komari record, and fails if
# there is one. Bottom to top: console, draw, state, list and detail, tui.
#
#   bash tests/scripts/rooms_test.sh [SRC_DIR]
set -euo pipefail
src=$(realpath "${1:-$(dirname "$0")/../../src}")
declare -A allowed=(
  [console]="base console"
  [draw]="base console draw"
  [state]="base komari console draw state"
  [list]="base komari console draw state list"
  [detail]="base komari console draw state detail"
)
bad=0
for room in console draw state list detail; do
  while IFS= read -r line; do
    file=${line%%:*}
    inc=${line#*\#include \"}
    inc=${inc%%\"*}
    case $inc in
      # The test helpers shared by every folder live outside src.
      testing/*) continue ;;
      tui/*/*) target=${inc#tui/}; target=${target%%/*} ;;
      tui/*) target=tui ;;
      *) target=${inc%%/*} ;;
    esac
    if [[ " ${allowed[$room]} " != *" $target "* ]]; then
      echo "${file#"$src"/} includes $inc, above the $room room"
      bad=1
    fi
  done < <(grep -H '^#include "' "$src/tui/$room"/* || true)
done
exit $bad
