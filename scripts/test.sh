#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# TARN_PRESET picks one build (default: ci, warnings as errors; asan for
# sanitizers); without it ci is followed by the fuzz build: clang with libc++
# (as on macOS) and sanitizers, its unit tests and a short run of every fuzz
# target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

# The Windows leg: tarn.exe and its unit tests under wine, and the end-to-end
# tests of the ci build that drive it. It runs when the cross-built libraries
# are already there (scripts/windows-deps.sh keeps them outside the clone):
# building them as well would not fit CI's time on two cores. TARN_WINDOWS=1
# runs it regardless (building them), TARN_WINDOWS=0 leaves it out.
case "${TARN_WINDOWS:-auto}" in
  1) run_windows=1 ;;
  0) run_windows=0 ;;
  *) run_windows=0; scripts/windows-deps.sh --check >/dev/null && run_windows=1 ;;
esac
if [ "$run_windows" = 1 ]; then
  scripts/windows.sh unit
  windows=(-DTARN_WINDOWS_BINARY="$PWD/build/windows/tarn.exe")
else
  echo "test: Windows leg left out (no cross-built libraries; scripts/windows.sh builds them)" >&2
  windows=(-DTARN_WINDOWS_BINARY=)
fi

run_preset() {  # PRESET [CTEST ARGS...]
  local preset=$1; shift
  cmake --preset "$preset" "${windows[@]}" >/dev/null
  cmake --build --preset "$preset"
  ctest --test-dir "build/$preset" --output-on-failure -j "$(nproc)" "$@"
}
if [ -n "${TARN_PRESET:-}" ]; then
  run_preset "$TARN_PRESET" "$@"
  exit
fi
run_preset ci "$@"
# The second compiler: tarn, its unit tests and every fuzz target (for
# TARN_FUZZ_SECONDS, default 20) built by clang with libc++. One build serves
# all three, as a second full build would double the cost on a small machine.
run_preset fuzz "$@"
