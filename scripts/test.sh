#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# TARN_PRESET picks the build (default: ci, warnings as errors; asan for sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
preset=${TARN_PRESET:-ci}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --test-dir "build/$preset" --output-on-failure -j "$(nproc)" "$@"
