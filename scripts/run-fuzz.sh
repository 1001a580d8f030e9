#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them, in parallel and at low
# priority, each for the given number of seconds (default 60), on seeds made by our
# own writer and the corpus kept in fuzz/corpus.
#   scripts/run-fuzz.sh [SECONDS [TARGET...]]     run (all targets by default)
#   scripts/run-fuzz.sh --merge [TARGET...]       minimise what the runs found into
#                                                 fuzz/corpus/TARGET (inputs that take
#                                                 over 5 s stay out: the tests replay it)
# Targets: archive records blocks segments solid deflate inflate own_inflate journal. What a run finds new goes to
# build/fuzz/corpus/TARGET, crashes and hangs to build/fuzz/artifacts/TARGET/, the
# log to build/fuzz/logs/TARGET.log; the script fails when any target failed.
# FUZZ_FLAGS adds libFuzzer options to a run (e.g. -use_value_profile=1).
set -euo pipefail
cd "$(dirname "$0")/.."
all_targets=(archive records blocks segments solid deflate inflate own_inflate journal)

merge=0
if [[ ${1:-} == --merge ]]; then
  merge=1
  shift
else
  seconds=${1:-60}
  shift || true
fi
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "unknown target: $t (${all_targets[*]})" >&2; exit 2; }
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2 --target fuzz_seed_corpus $(printf '%s_fuzz ' "${targets[@]}")
# Absolute paths: a target works inside a scratch folder of its own (its current
# folder), where libFuzzer would no longer find relative corpus paths.
fuzz=$PWD/build/fuzz
kept=$PWD/fuzz/corpus
"$fuzz/fuzz/fuzz_seed_corpus" "$fuzz/seeds" >/dev/null

if ((merge)); then
  for t in "${targets[@]}"; do
    mkdir -p "$kept/$t.new" "$fuzz/corpus/$t" "$fuzz/seeds/$t"
    nice -n 10 "$fuzz/fuzz/${t}_fuzz" -merge=1 -use_counters=0 -timeout=5 -rss_limit_mb=1024 -max_len=65536 \
      "$kept/$t.new" "$kept/$t" "$fuzz/seeds/$t" "$fuzz/corpus/$t" >"$fuzz/merge-$t.log" 2>&1
    rm -rf "$kept/$t"
    mv "$kept/$t.new" "$kept/$t"
    echo "$t: $(ls "$kept/$t" | wc -l) inputs, $(du -sk "$kept/$t" | cut -f1) KB"
  done
  exit 0
fi

mkdir -p "$fuzz/logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$fuzz/corpus/$t" "$fuzz/artifacts/$t" "$kept/$t" "$fuzz/seeds/$t"
  nice -n 10 "$fuzz/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=1024 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$fuzz/artifacts/$t/" ${FUZZ_FLAGS:-} \
    "$fuzz/corpus/$t" "$kept/$t" "$fuzz/seeds/$t" >"$fuzz/logs/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  echo "${targets[$i]}: $status; $(grep -E '^#[0-9]+[[:space:]]+DONE' "$fuzz/logs/${targets[$i]}.log" | tail -1)"
done
exit $failed
