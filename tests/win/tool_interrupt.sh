#!/usr/bin/env bash
# Ctrl-C on Windows: Wine turns SIGINT into the console's Ctrl-C event. pack and
# extract stop at their next block, unwind, remove what was half made, say so and
# exit 130; nothing is left beside the archive or in the target folder.
#   tool_interrupt.sh ARCHIVER.EXE
set -uo pipefail
exe=${1:?path of archiver.exe}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_dir/scripts/wine-env.sh"
varnel_wine_check || exit 1
varnel_wine_env
work=$(mktemp -d)
prefix=$(varnel_wine_new_prefix) || exit 1
export WINEPREFIX=$prefix
# One wineserver for the whole test: a program started while the last one's server
# shuts down fails with "recvmsg: Connection reset by peer".
"$varnel_wineserver" -p
cleanup() {
  "$varnel_wineserver" -k 2>/dev/null
  rm -rf "$work" "$prefix"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
win() { echo "Z:${1//\//\\}"; }

# Several large files, so that a temporary file stands in the target for nearly the
# whole extraction: one alone is written too fast to be caught.
mkdir "$work/src"
head -c $((64 * 1024 * 1024)) /dev/urandom >"$work/src/large1.bin"
for i in 2 3 4; do cp "$work/src/large1.bin" "$work/src/large$i.bin"; done
"$varnel_wine" "$exe" pack "$(win "$work/full.arc")" "$(win "$work/src")" --level 1 >/dev/null ||
  { echo "FAIL: packing the payload"; exit 1; }

# interrupt WHAT PATTERN COMMAND... : starts the command, waits until a file matching
# PATTERN (a glob) appears, and sends SIGINT. The glob is the shell's own: no process
# is started between two looks.
interrupt() {
  local what=$1 pattern=$2
  shift 2
  "$varnel_wine" "$exe" "$@" >"$work/out" 2>&1 &
  local pid=$! i
  for ((i = 0; i < 3000; i++)); do
    compgen -G "$pattern" >/dev/null && break
    sleep 0.01
  done
  compgen -G "$pattern" >/dev/null || fail "$what: no temporary file appeared"
  kill -INT "$pid"
  wait "$pid"
  local status=$?
  tr -d '\r' <"$work/out" >"$work/said"
  echo "$what: exit $status, $(cat "$work/said")"
  [ "$status" -eq 130 ] || fail "$what: exit $status, expected 130"
  grep -qxF "archiver $1: interrupted; nothing half made is left" "$work/said" || fail "$what: $(cat "$work/said")"
}

interrupt "pack" "$work/~part.arc.*.tmp" pack "$(win "$work/part.arc")" "$(win "$work/src")" --level 1
[ -z "$(find "$work" -maxdepth 1 -name '*part*')" ] || fail "pack left: $(ls "$work")"
interrupt "extract" "$work/out-x/*.tmp" extract "$(win "$work/full.arc")" -o "$(win "$work/out-x")"
[ -z "$(ls -A "$work/out-x")" ] || fail "extract left: $(ls -A "$work/out-x")"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "interrupted under Wine: all checks passed"
