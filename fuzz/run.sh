#!/usr/bin/env bash
# Runs one fuzz target for a short while, starting from its committed seeds.
#
#   fuzz/run.sh TARGET SEEDS ARTIFACTS
#
# TARN_FUZZ_SECONDS sets the time (default 20). New inputs go to a scratch
# folder, so the seeds stay as committed; an input that fails is kept in
# ARTIFACTS, and `TARGET FILE` runs it again.
set -euo pipefail
target=$1 seeds=$2 artifacts=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"
"$target" -max_total_time="${TARN_FUZZ_SECONDS:-20}" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$seeds"
