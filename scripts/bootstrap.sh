#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking tarn need.
# Cheap when everything is present: one dpkg query, no apt call.
#
#   scripts/bootstrap.sh [GROUP...]
#
# Groups: build (tarn alone), demo (tarn and the simulated server), clang (the
# second compiler: clang-16 with libc++, GoogleTest's sources, libFuzzer), test
# (the default: everything the tests and fuzzers use and the benchmarks build
# with), bench (the test group and what the benchmark scripts run next to tarn
# or measure with), windows (cross-building tarn.exe from Debian's source
# packages, running it under wine).
set -euo pipefail

build=(
  build-essential cmake ninja-build pkg-config git
  libcurl4-openssl-dev libssl-dev libsimdjson-dev libfmt-dev libarchive-dev
)
demo=("${build[@]}" libcpp-httplib-dev)
clang=("${build[@]}"
  clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev googletest
)
test=("${demo[@]}" "${clang[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux jq zip g++-mingw-w64-x86-64
  zsh fish groff-base man-db mandoc dpkg-dev lintian clang-format clang-tidy-16
)
bench=("${test[@]}" htop btop hyperfine linux-perf openssl python3 curl)
windows=(
  cmake ninja-build git zip dpkg-dev
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix wine wine64
)

[ $# -eq 0 ] && set -- test
packages=()
for group in "$@"; do
  case "$group" in
    build) packages+=("${build[@]}") ;;
    demo) packages+=("${demo[@]}") ;;
    clang) packages+=("${clang[@]}") ;;
    test) packages+=("${test[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    *) echo "bootstrap: unknown group \"$group\" (build, demo, clang, test, bench, windows)" >&2; exit 2 ;;
  esac
done

# dpkg-query exits 1 when any named package is unknown or not installed; what
# it printed for the others is still right, so its status is not ours.
status=$(dpkg-query -W -f='${db:Status-Status}:${Package} ' "${packages[@]}" 2>/dev/null || true)
installed=" $(tr ' ' '\n' <<<"$status" | sed -n 's/^installed://p' | tr '\n' ' ') "
missing=()
for p in "${packages[@]}"; do
  case "$installed" in *" $p "*) continue ;; esac
  case " ${missing[*]-} " in *" $p "*) continue ;; esac
  missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "bootstrap: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# A fresh machine may have no package lists yet: update once and try again.
if ! "${sudo[@]}" apt-get install -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
  "${sudo[@]}" apt-get update -o DPkg::Lock::Timeout=300 -qq >/dev/null 2>&1 || true
  if ! "${sudo[@]}" apt-get install -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    echo "bootstrap: apt-get could not install: ${missing[*]}" >&2
    exit 1
  fi
fi
