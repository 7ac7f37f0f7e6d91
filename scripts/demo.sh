#!/usr/bin/env bash
# Installs what is missing, builds, and runs the dashboard against the bundled
# simulated Komari server. Extra arguments go to tarn (for example --line).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh demo
cmake --preset release -DTARN_BUILD_SIM=ON >/dev/null
cmake --build --preset release >/dev/null

out=$(mktemp)
build/release/tools/komari-sim/komari-sim --port 0 --nodes 24 >"$out" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 100); do
  url=$(head -n 1 "$out")
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "${url:-}" ] || { echo "demo: komari-sim did not start" >&2; exit 1; }
build/release/tarn --url "$url" "$@"
