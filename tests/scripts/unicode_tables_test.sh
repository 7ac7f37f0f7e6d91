#!/usr/bin/env bash
# Fails when src/base/unicode_tables.cpp is not what scripts/gen_unicode_tables.py
# writes. The tables follow the Unicode version of Python's unicodedata, so the
# check is skipped (status 77) where that version is not the one the file
# names.
#
#   bash tests/scripts/unicode_tables_test.sh [SOURCE_DIR]
set -euo pipefail
root=$(realpath "${1:-$(dirname "$0")/../..}")
tables=$root/src/base/unicode_tables.cpp
if ! command -v python3 >/dev/null; then
  echo "no python3: skipped"
  exit 77
fi
made_from=$(sed -n '1s/.* from Unicode \([0-9.]*\);.*/\1/p' "$tables")
have=$(python3 -c 'import unicodedata; print(unicodedata.unidata_version)')
if [ "$made_from" != "$have" ]; then
  echo "the tables are from Unicode $made_from, Python has $have: skipped"
  exit 77
fi
if ! python3 "$root/scripts/gen_unicode_tables.py" | cmp -s - "$tables"; then
  echo "src/base/unicode_tables.cpp differs from what scripts/gen_unicode_tables.py writes:"
  python3 "$root/scripts/gen_unicode_tables.py" | diff -u "$tables" - | head -40
  exit 1
fi
