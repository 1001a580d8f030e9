#!/usr/bin/env bash
# The tool explains what went wrong and what to do, as a new user meets it: one row
# per refusal (exit code, the words the message must hold), then the list table.
#   test_messages.sh ARCHIVER
set -uo pipefail
tool=${1:?path of the archiver tool}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C.UTF-8
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# says WHAT EXIT 'TEXT|TEXT...' COMMAND... : the command exits so and its messages hold
# every TEXT (fixed strings).
says() {
  local what=$1 want=$2 texts=$3
  shift 3
  "$@" </dev/null >out 2>err
  local got=$? text
  [ "$got" -eq "$want" ] || { fail "$what: exit $got, expected $want"; sed 's/^/  | /' out err; return; }
  IFS='|' read -ra wanted <<<"$texts"
  for text in "${wanted[@]}"; do
    grep -qF -- "$text" out err || { fail "$what: no '$text' in:"; sed 's/^/  | /' out err; }
  done
}

mkdir -p cz/Složka case big
echo 'čti' >'cz/Přečti si.txt'
echo 'kůň' >'cz/Složka/žluťoučký kůň.txt'
echo one >case/readme.txt
echo two >case/README.TXT
head -c 100000 /dev/urandom >big/noise.bin
printf 'tajn\xfd kl\xed\xe8 2024\r\n' >key-cp1250.txt   # saved by a Windows editor
printf 'tajný-Ж-klíč\n' >key-cyrillic.txt
"$tool" pack czech.arc cz --code-page 1250 >/dev/null || fail "packing the Czech names"

says "key file in a Windows code page" 1 \
  "key file key-cp1250.txt is not text in this system's encoding (UTF-8)|iconv -f CP1250 -t UTF-8 key-cp1250.txt" \
  "$tool" pack k.arc cz --code-page 1250 --key-file key-cp1250.txt
grep -q 'tajn' err && fail "the key never shows"
says "key with a character the code page lacks" 1 "has a character that code page 1250 lacks|--code-page" \
  "$tool" pack k.arc cz --code-page 1250 --key-file key-cyrillic.txt
# ť is one of the bytes code page 1252 has no character for.
LC_ALL=C says "Czech names under the C locale" 1 "Cannot create file|--code-page N (1250" \
  "$tool" extract czech.arc -o out-c
says "Czech names from a UTF-8 tree in code page 1252" 1 "Cannot open file|--code-page" \
  "$tool" pack c.arc cz --code-page 1252
says "two names differing in case" 1 "same name readme.txt|$work/case/README.TXT and $work/case/readme.txt|rename one" \
  "$tool" pack c.arc case
says "a segment smaller than one block" 1 "too small|with a block size of 2048 bytes it fits (--block-size 2K)" \
  "$tool" pack s.arc big --segment-size 2400
says "the offered block size fits" 0 "s-002.mmm" "$tool" pack s.arc big --segment-size 2400 --block-size 2K
says "a segment smaller than the smallest block" 1 "even with the smallest block size, 1024 bytes|at least 1" \
  "$tool" pack t.arc big --segment-size 600
for name in k.arc c.arc t.arc; do [ -e "$name" ] && fail "refused $name is left behind"; done

# The table: a column per property, ratios in per cent, folders counted apart.
mkdir -p tree/empty
seq 1 5000 >tree/numbers.txt
: >tree/nothing.txt
"$tool" pack tree.arc tree >/dev/null || fail "packing the tree"
says "list" 0 "" "$tool" list tree.arc
sed -n 1p out | grep -qE '^Name +Size +Packed +Ratio +Date +Attr +Flags$' || fail "the header names the columns: $(cat out)"
grep -qE '^numbers\.txt +23893 +[0-9]+ +[0-9]{1,2}% +20[0-9-]+ [0-9:]+ +----A +last$' out || fail "a file's row: $(cat out)"
grep -qE '^nothing\.txt +0 +0 +- ' out || fail "an empty file has no ratio: $(cat out)"
grep -qE '^empty\\ +0 +0 +- .* ---D- +dir,last$' out || fail "a folder's row: $(cat out)"
tail -n 1 out | grep -qE '^2 files, 1 folder +23893 +[0-9]+ +[0-9]{1,2}%$' || fail "the total line: $(cat out)"
"$tool" list czech.arc --code-page 1250 >out
ends=$(head -n 3 out | while IFS= read -r line; do
  line=${line%%  Date*}
  line=${line%%  20[0-9][0-9]-*}
  echo "${#line}"
done | sort -u | wc -l)
[ "$ends" -eq 1 ] || fail "columns line up after names with letters beyond ASCII: $(cat out)"
says "list --json" 0 '"stored_size": 0|"flags": ["folder", "last-part"]' "$tool" list tree.arc --json

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all message checks passed"
