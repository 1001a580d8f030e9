#!/usr/bin/env bash
# archiver pack from the command line: exit codes, help, refusals that leave nothing
# behind, keys that never show, relative paths, splitting and self-extracting stubs.
#   test_pack.sh ARCHIVER   (VARNEL_SFX_STUB may name a stub executable)
set -uo pipefail
tool=${1:?path of the archiver tool}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

check() {  # check DESCRIPTION EXPECTED_EXIT COMMAND...
  local what=$1 want=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $what: exit $got, expected $want"; sed 's/^/  | /' "$work/out" "$work/err"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}
expect() {  # expect DESCRIPTION CONDITION...
  local what=$1
  shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
only() {  # only FOLDER NAMES... : the folder holds exactly these names
  local folder=$1
  shift
  [ "$(cd "$folder" && ls -A | sort | tr '\n' ' ')" = "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ]
}

mkdir -p "$work/in/docs" "$work/in/empty"
printf 'hello\n' >"$work/in/readme.txt"
seq 1 20000 >"$work/in/docs/numbers.txt"
head -c 40000 /dev/urandom >"$work/in/noise.bin"

# Help and usage.
check "--help" 0 "$tool" pack --help
expect "help recommends --key-file" grep -q -- "--key-file" "$work/out"
expect "help says why" grep -qi "visible" "$work/out"
check "tool help" 0 "$tool" --help
check "no command" 2 "$tool"
check "unknown command" 2 "$tool" unpack x
check "no inputs" 2 "$tool" pack "$work/a.arc"
check "unknown option" 2 "$tool" pack "$work/a.arc" "$work/in" --fast
check "bad number" 2 "$tool" pack "$work/a.arc" "$work/in" --level nine
check "level out of range" 2 "$tool" pack "$work/a.arc" "$work/in" --level 10
check "block size out of range" 2 "$tool" pack "$work/a.arc" "$work/in" --block-size 512
check "two keys" 2 "$tool" pack "$work/a.arc" "$work/in" --key abcdefgh --key-file "$work/in/readme.txt"
check "keep-key without key" 2 "$tool" pack "$work/a.arc" "$work/in" --keep-key
check "missing value" 2 "$tool" pack "$work/a.arc" "$work/in" --comment
expect "usage errors write nothing" only "$work" in out err

# Packing.
check "pack" 0 "$tool" pack "$work/a.arc" "$work/in" --comment "release 1"
expect "archive starts with the signature" [ "$(head -c 4 "$work/a.arc" | od -An -tx1 | tr -d ' ')" = "38120000" ]
check "pack with sizes and suffixes" 0 "$tool" pack "$work/b.arc" "$work/in" --block-size 4K --level 9
check "relative paths" 0 bash -c "cd '$work' && '$tool' pack rel.arc in/readme.txt in/docs"
expect "relative archive lands in the current folder" [ -s "$work/rel.arc" ]

# Keys never show, neither from the command line nor from a key file.
check "key on the command line" 0 "$tool" pack "$work/k.arc" "$work/in" --key "Sup3rSecretKey" --keep-key
expect "key not shown" bash -c "! grep -q Sup3rSecretKey '$work/out' '$work/err'"
printf 'FileSecretKey99\r\nsecond line\n' >"$work/key.txt"
check "key file" 0 "$tool" pack "$work/kf.arc" "$work/in" --key-file "$work/key.txt"
expect "key file's key not shown" bash -c "! grep -q FileSecretKey99 '$work/out' '$work/err'"
check "short key refused" 1 "$tool" pack "$work/short.arc" "$work/in" --key "Short7!"
expect "short key not shown" bash -c "! grep -q 'Short7!' '$work/out' '$work/err'"
check "missing key file" 1 "$tool" pack "$work/mk.arc" "$work/in" --key-file "$work/nokey.txt"

# Splitting.
mkdir "$work/split"
check "split" 0 "$tool" pack "$work/split/s.arc" "$work/in" --segment-size 8K --block-size 2K
expect "segments named after the archive" [ -f "$work/split/s.arc" -a -f "$work/split/s-002.mmm" ]
expect "no segment above the size" bash -c "[ -z \"\$(find '$work/split' -size +8192c)\" ]"
expect "only archive segments in the folder" bash -c "! ls -A '$work/split' | grep -qv -e '^s.arc$' -e '^s-[0-9][0-9][0-9].mmm$'"

# Refusals leave no half-written archive and keep an old one.
mkdir "$work/fail"
printf 'old archive\n' >"$work/fail/old.arc"
check "segment size too small" 1 "$tool" pack "$work/fail/old.arc" "$work/in" --segment-size 300
expect "message says why" grep -q "too small" "$work/err"
check "missing input" 1 "$tool" pack "$work/fail/old.arc" "$work/missing"
expect "message names the input" grep -q "missing" "$work/err"
check "archive holding itself" 1 "$tool" pack "$work/fail/old.arc" "$work/fail/old.arc"
expect "old archive untouched, nothing else left" only "$work/fail" old.arc
expect "old archive content kept" [ "$(cat "$work/fail/old.arc")" = "old archive" ]
check "archive inside the packed folder" 0 "$tool" pack "$work/in/self.arc" "$work/in"
check "and again over the first" 0 "$tool" pack "$work/in/self.arc" "$work/in"
rm -f "$work/in/self.arc"

# Self-extracting archives.
if [ -n "${VARNEL_SFX_STUB:-}" ] && [ -f "$VARNEL_SFX_STUB" ]; then
  check "sfx" 0 "$tool" pack "$work/setup.exe" "$work/in" --sfx "$VARNEL_SFX_STUB"
  expect "sfx starts with the stub" [ "$(head -c 2 "$work/setup.exe")" = "MZ" ]
  expect "sfx is the stub and the archive" [ "$(stat -c %s "$work/setup.exe")" -gt "$(stat -c %s "$VARNEL_SFX_STUB")" ]
  check "sfx archive is listed and tested through the generator" 0 "$tool" test "$work/setup.exe"
  check "sfx needs an .exe name" 1 "$tool" pack "$work/setup.arc" "$work/in" --sfx "$VARNEL_SFX_STUB"
  check "stub without reserved strings" 1 "$tool" pack "$work/bad.exe" "$work/in" --sfx "$work/in/readme.txt"
  expect "no bad archive" [ ! -e "$work/bad.exe" ]
else
  echo "note: no stub executable, self-extracting cases skipped"
fi

# What pack writes, the tool's own reader tests and extracts unchanged.
if "$tool" extract --help >/dev/null 2>&1; then
  roundtrip() {  # roundtrip NAME ARCHIVE PACK-OPTIONS...
    local name=$1 archive=$2
    shift 2
    rm -rf "$work/rt" && mkdir "$work/rt"
    check "$name: pack" 0 "$tool" pack "$work/rt/$archive" "$work/in" "$@"
    check "$name: test" 0 "$tool" test "$work/rt/$archive" --key-file "$work/key.txt" --no-prompt
    check "$name: extract" 0 "$tool" extract "$work/rt/$archive" -o "$work/rt/out" --key-file "$work/key.txt" --no-prompt
    expect "$name: extracted tree equals the input" diff -r "$work/in" "$work/rt/out"
  }
  roundtrip "plain" p.arc
  roundtrip "enciphered, split" s.arc --key-file "$work/key.txt" --segment-size 9000 --block-size 2K
  roundtrip "solid, stored" solid.arc --solid --level 0
  roundtrip "solid, enciphered, split" ss.arc --solid --key-file "$work/key.txt" --segment-size 12K --block-size 4K
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
