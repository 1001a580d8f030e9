#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for the given number of seconds
# (default 60) on a seed corpus made by our own writer.
#   scripts/run-fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target archive_fuzz fuzz_seed_corpus
# Absolute paths: the target works inside a scratch folder of its own (its current
# folder), where libFuzzer would no longer find relative corpus paths.
fuzz=$PWD/build/fuzz
corpus=$fuzz/corpus
seeds=$fuzz/seeds
mkdir -p "$corpus" "$seeds" "$fuzz/artifacts"
"$fuzz/fuzz/fuzz_seed_corpus" "$seeds"
"$fuzz/fuzz/archive_fuzz" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$fuzz/artifacts/" "$corpus" "$seeds"
