#!/usr/bin/env bash
# An interrupted run leaves nothing half made. extract, pack and pack --solid are
# stopped by SIGTERM, SIGINT, SIGHUP, SIGQUIT and SIGKILL at random points:
#   - after a signal that can be caught, no temporary file is left (beside the files,
#     beside the archive, in the temporary folder), and an archive at its name is whole;
#   - after any signal, a file under its real name is complete (or still the old one it
#     was to replace), so a following extract --update makes every file complete.
# Prints one row per run.
#   test_interrupt.sh ARCHIVER
set -uo pipefail
tool=${1:?path of the archiver tool}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C.UTF-8
# The writer's solid content goes to the temporary folder: this test's own.
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
ulimit -c 0
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir src
head -c $((4 * 1024 * 1024)) /dev/urandom >src/large.bin
for i in 1 2 3 4; do seq $((i * 1000)) $((i * 30000)) >"src/text $i.txt"; done
"$tool" pack full.arc src --level 1 >/dev/null || { echo "FAIL: packing the payload"; exit 1; }

# Milliseconds a command takes, run once to completion.
millis() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000 + 1))
}

# stop SIGNAL DELAY_MS COMMAND... : starts the command, sends the signal after the
# delay (unless it ended), and sets $status to how it ended.
stop() {
  local signal=$1 delay=$2
  shift 2
  # A script's background jobs start with SIGINT and SIGQUIT ignored, and the tool
  # rightly leaves ignored signals alone.
  env --default-signal=INT,QUIT "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$(printf '0.%03d' "$delay")"
  kill -s "$signal" "$pid" 2>/dev/null
  { wait "$pid"; } 2>/dev/null
  status=$?
}

ended() { [ "$1" -eq 0 ] && echo "done" || { [ "$1" -gt 128 ] && echo "SIG$(kill -l $(($1 - 128)))" || echo "exit $1"; }; }

signals=(TERM INT KILL HUP QUIT TERM)
extract_ms=$(millis "$tool" extract full.arc -o measure)
pack_ms=$(millis "$tool" pack measure.arc src --level 1)
solid_ms=$(millis "$tool" pack measure.arc src --level 1 --solid)
rm -rf measure measure.arc
echo "extract ${extract_ms} ms, pack ${pack_ms} ms, pack --solid ${solid_ms} ms to completion"

printf '%-4s %-8s %-7s %-9s %-8s %-5s %-10s %s\n' run command signal target "at ms" ended "temp left" "then --update"
run=0
# extract: new files into an empty folder, and replacements of older files.
for target in new replace new replace; do
  for signal in "${signals[@]}"; do
    run=$((run + 1))
    rm -rf out
    if [ "$target" = replace ]; then
      mkdir out
      for f in src/*; do echo "old version" >"out/${f#src/}"; done
      touch -d 2001-01-01 out/*
    fi
    delay=$((RANDOM % extract_ms))
    stop "$signal" "$delay" "$tool" extract full.arc -o out --overwrite
    temps=$(find out -name '.~*.tmp' 2>/dev/null | wc -l)
    [ "$signal" != KILL ] && [ "$temps" -ne 0 ] && fail "run $run: $temps temporary file(s) after SIG$signal"
    for f in out/*; do
      [ -f "$f" ] && case $f in */.~*) ;; *)
        cmp -s "$f" "src/${f#out/}" || [ "$(cat "$f" 2>/dev/null)" = "old version" ] ||
          fail "run $run: $f is half made after SIG$signal at $delay ms" ;;
      esac
    done
    "$tool" extract full.arc -o out --update >/dev/null 2>&1
    update=$?
    complete=yes
    for f in src/*; do cmp -s "$f" "out/${f#src/}" || complete=no; done
    [ "$update" -eq 0 ] && [ "$complete" = yes ] || fail "run $run: --update exit $update, complete: $complete"
    printf '%-4s %-8s %-7s %-9s %-8s %-5s %-10s %s\n' "$run" extract "$signal" "$target" "$delay" \
      "$(ended "$status")" "$temps" "exit $update, complete: $complete"
  done
done

# pack: nothing beside the archive, nothing in the temporary folder, no archive.
for options in "" "--solid"; do
  [ -z "$options" ] && ms=$pack_ms || ms=$solid_ms
  for signal in "${signals[@]::5}"; do
    run=$((run + 1))
    rm -f p.arc "$TMPDIR"/* ./~*
    delay=$((RANDOM % ms))
    # shellcheck disable=SC2086
    stop "$signal" "$delay" "$tool" pack p.arc src --level 1 $options
    left=$(find . "$TMPDIR" -maxdepth 1 -name '~*' | wc -l)
    [ "$status" -ne 0 ] && [ "$signal" != KILL ] && [ "$left" -ne 0 ] &&
      fail "run $run: $left temporary file(s) after SIG$signal: $(find . "$TMPDIR" -maxdepth 1 -name '~*')"
    # An archive at its name is a finished one (the signal may come after it took the
    # name, before the process ended).
    if [ -e p.arc ]; then
      "$tool" test p.arc >/dev/null 2>&1 || fail "run $run: a half-made archive stands at its name after SIG$signal at $delay ms"
    fi
    printf '%-4s %-8s %-7s %-9s %-8s %-5s %-10s %s\n' "$run" "pack${options:+ -s}" "$signal" "p.arc" "$delay" \
      "$(ended "$status")" "$left" "-"
  done
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all interruption checks passed"
