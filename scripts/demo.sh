#!/usr/bin/env bash
# Installs what is missing, builds, and runs the dashboard against the bundled
# simulated Komari server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
build/release/tarn help
