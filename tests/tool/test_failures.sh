#!/usr/bin/env bash
# Every failure names the file, as this system writes paths, with the system's reason;
# nothing blocks, nothing fails in silence or reports success. One row per case: the
# exit code and the exact line the tool prints ($W stands for the test's folder).
# Prints the table it checked.
#   test_failures.sh ARCHIVER
set -uo pipefail
tool=${1:?path of the archiver tool}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
cd "$work"
export LC_ALL=C.UTF-8
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Permission cases need a user the permissions bind: root reads everything.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  # The build may lie where that user cannot reach it.
  "${as_user[@]}" "$tool" --version >/dev/null 2>&1 || as_user=(skip)
fi

# row WHAT EXIT 'LINE' COMMAND... : the command, without a terminal and within 20 s,
# exits so and prints LINE as one whole line of its output.
row() {
  local what=$1 want=$2 line=$3
  shift 3
  if [ "${1:-}" = skip ]; then
    printf '| %s | - | (skipped: no user to drop to) |\n' "$what"
    return
  fi
  timeout 20 "$@" </dev/null >out 2>&1
  local got=$?
  sed -i "s|$work|\$W|g" out
  printf '| %s | %s | `%s` |\n' "$what" "$got" "$line"
  [ "$got" -eq "$want" ] || { fail "$what: exit $got, expected $want"; sed 's/^/  | /' out; return; }
  grep -qxF -- "$line" out || { fail "$what: no line '$line' in:"; sed 's/^/  | /' out; }
  grep -qF 'Z:\' out && fail "$what: a path in the Windows form: $(cat out)"
}

mkdir -p d locked ro links loop fifo exe
head -c 300000 /dev/urandom >d/big.bin
echo hello >d/f.txt
printf 'secret key 1\n' >key.txt
"$tool" pack p.arc d >/dev/null || fail "packing"
"$tool" pack enc.arc d --key-file key.txt >/dev/null || fail "packing enciphered"
"$tool" pack sp.arc d --segment-size 100000 >/dev/null || fail "packing split"
: >empty.arc
head -c 1000 p.arc >cut.arc
echo s >locked/secret
echo fine >locked/ok
chmod 000 locked/secret
chmod 555 ro
ln -s nowhere links/dangling
echo x >links/real.txt
ln -s . loop/self
mkfifo fifo/pipe
echo x >fifo/plain.txt
printf '#!/bin/sh\n' >exe/run.sh
cp exe/run.sh exe/go.sh
echo text >exe/readme.txt
chmod +x exe/run.sh exe/go.sh
mkdir -p nest/sub
cp d/f.txt nest/sub/
echo log >nest/sub/g.log
echo log >nest/g.log

echo "| case | exit | line |"
echo "|---|---|---|"
row "test, enciphered, no key" 1 \
  'archiver test: The archive $W/enc.arc is enciphered: give its key with --key-file F (or --key TEXT)' \
  "$tool" test enc.arc
row "extract, enciphered, no key" 1 \
  'archiver extract: The archive $W/enc.arc is enciphered: give its key with --key-file F (or --key TEXT)' \
  "$tool" extract enc.arc -o out-enc --continue-on-error
row "list, missing archive" 1 'archiver list: Cannot open the archive $W/missing.arc: No such file or directory' \
  "$tool" list missing.arc
row "list, a folder as archive" 1 'archiver list: Cannot open the archive $W/d: it is a folder' "$tool" list d
row "list, empty archive" 1 'archiver list: Cannot read the archive $W/empty.arc: the file is empty' \
  "$tool" list empty.arc
row "test, cut short" 1 \
  'archiver test: Cannot read the archive $W/cut.arc: the file ends early (1000 bytes): it is cut short, or no archive' \
  "$tool" test cut.arc
row "extract below a read-only folder" 1 'archiver extract: Cannot create the folder $W/ro/x: Permission denied' \
  "${as_user[@]}" "$tool" extract p.arc -o ro/x
row "extract into a read-only folder" 1 'archiver extract: Cannot create file $W/ro/big.bin: Permission denied' \
  "${as_user[@]}" "$tool" extract p.arc -o ro
row "pack into a read-only folder" 1 'archiver pack: Cannot create a temporary file in $W/ro/: Permission denied' \
  "${as_user[@]}" "$tool" pack ro/a.arc d
row "pack, unreadable file" 1 'archiver pack: Cannot read $W/locked/secret: Permission denied' \
  "${as_user[@]}" "$tool" pack "$TMPDIR/l.arc" locked
row "pack, missing input" 1 'archiver pack: Cannot find $W/nothing: No such file or directory' \
  "$tool" pack n.arc d nothing
row "pack, dangling link" 1 \
  'archiver pack: Cannot store $W/links/dangling: it is a link to nowhere, which cannot be followed: No such file or directory' \
  "$tool" pack l.arc links
row "pack, link loop (said once)" 1 \
  'archiver pack: Cannot store $W/loop/self: it is a link to ., which leads back to a folder it lies in' \
  "$tool" pack l.arc loop
[ "$(grep -c self out)" -eq 1 ] || fail "the loop is named once: $(cat out)"
row "pack, FIFO (not opened)" 1 \
  'archiver pack: Cannot store $W/fifo/pipe: it is not a regular file but a FIFO, socket or device, and is not read' \
  "$tool" pack f.arc fifo
row "pack, all of them at once" 1 \
  'Nothing was written. Leave inputs out with --exclude PATTERN (archiver pack --help).' \
  "$tool" pack all.arc links loop fifo
[ "$(grep -c '^archiver pack: Cannot store' out)" -eq 3 ] || fail "every problem is named: $(cat out)"
for name in l.arc f.arc all.arc n.arc; do [ -e "$name" ] && fail "$name was written"; done
row "pack --exclude passes over them" 0 'Packed 2 entries (4 B, stored in 20 B) into x.arc' \
  "$tool" pack x.arc links loop fifo --exclude dangling --exclude 'sel?' --exclude '*pipe*'
row "pack --exclude by path" 0 'Packed 2 entries (10 B, stored in 26 B) into y.arc' \
  "$tool" pack y.arc nest --exclude 'sub/*.log'
"$tool" list y.arc | grep -q '^sub\\g.log' && fail "sub/*.log is left out"
row "pack, executables" 0 '2 executables were stored without their executable bit, which the archive cannot hold' \
  "$tool" pack e.arc exe
row "list, naming the second segment" 0 'Reading the split archive from its first segment, $W/sp.arc' \
  "$tool" list sp-002.mmm
mv sp.arc keep.arc
row "list, the second segment, the first missing" 1 \
  'archiver list: $W/sp-002.mmm is segment 2 of a split archive, which is read from its first segment: name that one ($W/sp with the archive'"'"'s own extension, such as .arc)' \
  "$tool" list sp-002.mmm
mv keep.arc sp.arc
mv sp-003.mmm sp.003
row "test, a later segment missing" 1 'archiver test: Cannot find segment 3 of the archive: $W/sp-003.mmm' \
  "$tool" test sp.arc
mv sp.003 sp-003.mmm
row "list > /dev/full" 1 'archiver list: cannot write the output: No space left on device' \
  sh -c '"$0" list p.arc >/dev/full' "$tool"
row "test > /dev/full" 1 'archiver test: cannot write the output: No space left on device' \
  sh -c '"$0" test p.arc >/dev/full' "$tool"
# An engine refusal names the path as this system writes it too.
mkdir -p out-link elsewhere
ln -s ../elsewhere out-link/sub
"$tool" pack sub.arc "$(pwd)/d" >/dev/null
"$tool" pack nest.arc nest --exclude '*.log' >/dev/null
# (The engine's words are the catalogue's; the path in them is what is checked here.)
"$tool" extract nest.arc -o out-link </dev/null >out 2>&1
got=$?
sed -i "s|$work|\$W|g" out
printf '| %s | %s | `%s` |\n' "extract through a link in the target" "$got" "$(head -n 1 out)"
[ "$got" -eq 1 ] && grep -qF '$W/out-link/sub' out && ! grep -qF 'Z:\' out ||
  fail "the refusal names the link as this system writes paths: $(cat out)"
[ -z "$(ls elsewhere)" ] || fail "nothing is written through the link"
[ -z "$(ls "$TMPDIR")" ] || fail "the temporary folder is left clean: $(ls "$TMPDIR")"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all failure messages checked"
