#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for the given number of seconds
# (default 60) on a seed corpus made by our own writer.
#   scripts/run-fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target archive_fuzz fuzz_seed_corpus
corpus=build/fuzz/corpus
mkdir -p "$corpus" build/fuzz/seeds
build/fuzz/fuzz/fuzz_seed_corpus build/fuzz/seeds
build/fuzz/fuzz/archive_fuzz -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 "$corpus" build/fuzz/seeds
