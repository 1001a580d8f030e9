#!/usr/bin/env bash
# archiver.exe on an English Windows (Wine in an English locale: ANSI code page 1252)
# packs Czech names with --code-page 1250: they are stored as code page 1250 bytes,
# listed as the characters they are and extracted under the same names. A name that
# code page 1250 lacks is an error that names it, with exit code 1 and no archive;
# without --code-page, 1252 is the code page and the Czech names are such errors too.
# Arguments come from the wide command line: an archive name with letters that 1252
# lacks is made under that name.
#   tool_code_page.sh ARCHIVER.EXE
set -uo pipefail
exe=${1:?path of archiver.exe}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_dir/scripts/wine-env.sh"
varnel_wine_check || exit 1
varnel_wine_env
# English after the Czech of wine-env.sh. Wine reads the names of the file system in
# the locale's encoding, so the locale must be one the system has: C.UTF-8 always is,
# and Wine takes it for US English.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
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
run() {  # run EXPECTED_EXIT ARGS... : archiver.exe with its output in $work/out and $work/err
  local want=$1
  shift
  "$varnel_wine" "$exe" "$@" </dev/null >"$work/out" 2>"$work/err"
  local got=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  tr -d '\r' <"$work/err" >"$work/err.txt"
  [ "$got" -eq "$want" ] || { fail "$* exited $got, expected $want"; sed 's/^/  | /' "$work/out.txt" "$work/err.txt"; }
}
has() { LC_ALL=C grep -aqF "$(printf "$2")" "$1"; }  # has FILE BYTES (printf escapes)

cd "$work"
mkdir -p payload/Složka
echo 'kůň' >'payload/příliš žluťoučký.txt'
echo 'čeština' >'payload/Složka/čeština.txt'

run 0 pack --code-page 1250 "$(win "$work/cz.arc")" "$(win "$work/payload")"
has cz.arc 'p\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd.txt' || fail "příliš žluťoučký.txt is stored in code page 1250"
has cz.arc 'Slo\x9eka\\\xe8e\x9atina.txt' || fail "Složka\\čeština.txt is stored in code page 1250"
has cz.arc '\xc5\x99' && fail "no UTF-8 is stored"
run 0 list --json --code-page 1250 "$(win "$work/cz.arc")"
grep -qF '"name": "p\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd.txt"' out.txt || fail "listed: $(cat out.txt)"
grep -qF '"name": "Slo\u017eka\\\u010de\u0161tina.txt"' out.txt || fail "listed: $(cat out.txt)"
run 0 extract --code-page 1250 "$(win "$work/cz.arc")" -o "$(win "$work/extracted")"
diff -r payload extracted >/dev/null || fail "extracted: $(cd extracted && find . | sort)"

# The system's code page, 1252, lacks ř, ť and č: without --code-page they are refused.
run 1 pack "$(win "$work/en.arc")" "$(win "$work/payload")"
grep -qF "Cannot open file $(win "$work/payload")\\p?" err.txt || fail "the name 1252 lacks is named: $(cat err.txt)"
grep -qF 'A name has a character that code page 1252' err.txt || fail "the hint names the code page: $(cat err.txt)"
[ -e en.arc ] && fail "nothing is left of the refused archive"

# Japanese is in neither.
mkdir ja
echo x >ja/日本.txt
run 1 pack --code-page 1250 "$(win "$work/ja.arc")" "$(win "$work/ja")"
grep -qF "Cannot open file $(win "$work/ja")\\??.txt" err.txt || fail "the name 1250 lacks is named: $(cat err.txt)"
[ -n "$(find . -maxdepth 1 -name 'ja.arc*' -o -maxdepth 1 -name '~*')" ] && fail "left: $(ls)"

# An argument of letters 1252 lacks arrives whole, read from the wide command line.
run 0 pack --code-page 1250 "$(win "$work/Přehled.arc")" "$(win "$work/payload")"
[ -f Přehled.arc ] || fail "the archive named in Czech: $(ls)"
run 1 pack --code-page 1250 "$(win "$work/日本.arc")" "$(win "$work/payload")"
grep -qF 'The argument' err.txt && grep -qF 'has a character that code page 1250 lacks' err.txt ||
  fail "an argument 1250 lacks: $(cat err.txt)"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "code page 1250 on an English Windows: all checks passed"
