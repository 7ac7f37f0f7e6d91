#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# TARN_PRESET picks one build (default: ci, warnings as errors; asan for
# sanitizers); without it the clang build (libc++, as on macOS) runs after ci.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
run_preset() {  # PRESET [CTEST ARGS...]
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --test-dir "build/$preset" --output-on-failure -j "$(nproc)" "$@"
}
if [ -n "${TARN_PRESET:-}" ]; then
  run_preset "$TARN_PRESET" "$@"
  exit
fi
run_preset ci "$@"
# The second compiler: tarn and its unit tests with clang and libc++.
run_preset clang "$@"
