#!/bin/sh
# Runs one libFuzzer target for a bounded time with a fixed seed. New inputs
# go into a fresh temporary directory; the committed seeds are only read.
# Usage: run_fuzz.sh <fuzzer> <seed directory> <artifact directory>
set -u
fuzzer=$1
seeds=$2
artifacts=$3
new=$(mktemp -d "${TMPDIR:-/tmp}/kolmex-fuzz-corpus-XXXXXX") || exit 1
trap 'rm -rf "$new"' EXIT INT TERM
mkdir -p "$artifacts"
"$fuzzer" -seed=1 -runs=300000 -max_total_time=30 -timeout=10 -rss_limit_mb=2048 \
    -max_len=20000 -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$new" "$seeds"
