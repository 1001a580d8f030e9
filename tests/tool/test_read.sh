#!/usr/bin/env bash
# archiver list, test and extract from the command line: round trips through packed
# archives (plain, split, solid and enciphered), restore options, damaged archives,
# missing segments without a terminal, exit codes.
#   test_read.sh ARCHIVER
set -uo pipefail
tool=${1:?path of the archiver tool}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() {  # run EXPECTED_EXIT COMMAND... (output in out/err)
  local want=$1; shift
  "$@" </dev/null >out 2>err
  local got=$?
  [ "$got" -eq "$want" ] || { fail "$* exited $got, expected $want"; sed 's/^/  | /' out err; }
}

mkdir -p p/docs/img p/empty
printf 'hello\r\n' > p/readme.txt
head -c 70000 /dev/urandom > p/docs/img/a.bin
: > p/zero.txt
chmod a-w p/readme.txt
echo 'a-key-of-twenty-chars' > key.txt

run 0 "$tool" pack plain.arc p --block-size 4096
run 0 "$tool" list plain.arc
grep -q 'docs\\img\\a.bin' out || fail "list names the nested file"
grep -q 'empty\\' out || fail "list shows the empty folder"
run 0 "$tool" list plain.arc --json
grep -q '"name": "docs\\\\img\\\\a.bin", "size": 70000' out || fail "json listing: $(cat out)"
run 0 "$tool" test plain.arc
run 0 "$tool" extract plain.arc -o out1
cmp -s p/docs/img/a.bin out1/docs/img/a.bin || fail "extracted content differs"
[ -d out1/empty ] || fail "empty folder made"
[ -f out1/zero.txt ] && [ ! -s out1/zero.txt ] || fail "empty file made"
[ "$(stat -c %A out1/readme.txt | cut -c3)" = "-" ] || fail "read-only attribute restored"
[ "$(stat -c %Y p/docs/img/a.bin)" -le "$(( $(stat -c %Y out1/docs/img/a.bin) + 1 ))" ] || fail "date restored"

# Without a terminal an existing file cannot be asked about: it is passed over and named.
echo changed > out1/zero.txt
echo changed > out1/docs/img/a.bin
run 0 "$tool" extract plain.arc -o out1
grep -q 'exists, passed over: .*zero.txt' out || fail "existing file named: $(cat out)"
grep -q 'exists, passed over: .*a.bin' out || fail "existing file in a folder below named: $(cat out)"
grep -q changed out1/zero.txt || fail "existing file kept"
# Two entries for one name in a folder the run makes: the second is passed over too.
mkdir -p dup/a dup/b
echo first > dup/a/x.txt
echo second > dup/b/x.txt
run 0 "$tool" pack dup.arc dup
run 0 "$tool" extract dup.arc -o out9/new --no-paths
grep -q 'exists, passed over: .*x.txt' out || fail "second entry of a name named: $(cat out)"
grep -q 'Extracted 1 file' out || fail "one of the two extracted: $(cat out)"
run 0 "$tool" extract plain.arc -o out1 --overwrite
[ -s out1/zero.txt ] && fail "overwritten"
run 0 "$tool" extract plain.arc -o out2 --no-paths
[ -f out2/a.bin ] || fail "--no-paths puts files into the target"
run 0 "$tool" extract plain.arc -o out3 --existing-only
[ -z "$(find out3 -type f)" ] || fail "--existing-only writes nothing into an empty folder"

# Split, solid and enciphered archives.
run 0 "$tool" pack split.arc p --block-size 4096 --segment-size 20000 --key-file key.txt
[ -f split-002.mmm ] || fail "split archive has a second segment"
run 0 "$tool" test split.arc --key-file key.txt
run 0 "$tool" extract split.arc -o out4 --key-file key.txt
cmp -s p/docs/img/a.bin out4/docs/img/a.bin || fail "split round trip"
mv split-002.mmm elsewhere.mmm
run 1 "$tool" extract split.arc -o out5 --key-file key.txt --no-prompt
grep -q 'split-002.mmm' err || fail "missing segment named: $(cat err)"
mv elsewhere.mmm split-002.mmm
run 1 "$tool" test split.arc --key-file <(echo wrong-key-here)
grep -q 'bad key' err || fail "wrong key reported: $(cat err)"
run 0 "$tool" pack solid.arc p --solid --key-file key.txt --segment-size 30000 --block-size 4096
run 0 "$tool" list solid.arc --key-file key.txt
grep -q 'docs\\img\\a.bin' out || fail "solid archive lists its content"
run 0 "$tool" extract solid.arc -o out6 --key-file key.txt
cmp -s p/docs/img/a.bin out6/docs/img/a.bin || fail "solid round trip"
grep -q 'Extracted 3 files' out || fail "the solid stream is not counted: $(cat out)"
grep -rq 'a-key-of-twenty' out err && fail "the key never shows"

# Damage: the block check names the file; --continue-on-error goes on.
cp plain.arc bad.arc
printf '\xff\xff' | dd of=bad.arc bs=1 seek=3000 conv=notrunc 2>/dev/null
run 1 "$tool" test bad.arc
grep -q 'failed: docs\\img\\a.bin: Bad CRC' err || fail "damage named: $(cat err)"
run 1 "$tool" extract bad.arc -o out7 --continue-on-error
[ -f out7/readme.txt ] || fail "later files extracted after a failure"
head -c 100 /dev/urandom > junk.arc
run 1 "$tool" list junk.arc
grep -q 'is not a valid archive' err || fail "junk refused: $(cat err)"

# A listing of more entries than it keeps in memory: every entry in order, the name
# column as wide as the longest name, which comes last; a walk that fails half way
# prints no listing.
mkdir -p many/d
python3 -c '
import os
for i in range(30000): open("many/d/f%05d.txt" % i, "w").close()
open("many/d/" + "w" * 60 + ".txt", "w").close()'
run 0 "$tool" pack many.arc many
run 0 "$tool" list many.arc
[ "$(grep -c '^d\\f[0-9]*\.txt ' out)" -eq 30000 ] || fail "30000 files listed: $(grep -c '^d' out)"
[ "$(sed -n '2p;30001p;30002p' out | cut -c1-10 | tr '\n' ' ')" = 'd\f00000.t d\f29999.t d\wwwwwwww ' ] ||
  fail "order: $(sed -n '2p;30001p;30002p' out)"
# The longest name has 66 characters: the size column (12 wide, after two spaces) ends at 80.
[ "$(sed -n 2p out | cut -c13-80)" = "$(printf '%68s' 0)" ] || fail "name column width: $(sed -n 2p out)"
grep -q '^30001 files  ' out || fail "total line: $(tail -1 out)"
run 0 "$tool" list many.arc --json
[ "$(grep -c '"name": ' out)" -eq 30001 ] || fail "30001 json entries"
head -c 1000000 many.arc > cut.arc
run 1 "$tool" list cut.arc
[ -s out ] && fail "a failed walk printed a listing: $(head -3 out)"

# Usage.
run 2 "$tool" extract plain.arc
run 2 "$tool" extract plain.arc -o x --skip --overwrite
run 2 "$tool" list
run 0 "$tool" extract --help

if [ "$failures" -ne 0 ]; then echo "$failures failures"; exit 1; fi
echo "list, test and extract: all checks passed"
