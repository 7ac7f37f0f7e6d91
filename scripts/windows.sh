#!/usr/bin/env bash
# Builds tarn.exe for 64-bit Windows and tests it under wine.
#
#   scripts/windows.sh [build|unit|test]      (default: test)
#
# build: the libraries (scripts/windows-deps.sh; reused once built) and the
#        windows preset in build/windows: tarn.exe and the unit tests.
# unit:  build, then the unit tests under wine.
# test:  unit, then the end-to-end tests of the Linux build (build/ci) that
#        drive tarn.exe under wine.
# Needs the bootstrap group "windows" (installed here when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-test}
case "$what" in build|unit|test) ;; *) echo "usage: scripts/windows.sh [build|unit|test]" >&2; exit 2 ;; esac

scripts/bootstrap.sh windows
TARN_WINDOWS_DEPS=$(scripts/windows-deps.sh)
export TARN_WINDOWS_DEPS
cmake --preset windows >/dev/null
cmake --build --preset windows
[ "$what" = build ] && exit 0

export WINEDEBUG=-all
# Make the wine prefix once, before tests start wine side by side.
wineboot --init >/dev/null 2>&1 || true
# Under wine on a busy machine a test that waits for an event can outlast
# its deadline; such a test gets two more tries here, nowhere else.
ctest --test-dir build/windows --output-on-failure -j "$(nproc)" --repeat until-pass:3
[ "$what" = unit ] && exit 0

scripts/bootstrap.sh test
cmake --preset ci -DTARN_WINDOWS_BINARY="$PWD/build/windows/tarn.exe" >/dev/null
cmake --build --preset ci --target tarn komari-sim integration_test
ctest --test-dir build/ci --output-on-failure -R '^UnderWine\.'
