#!/usr/bin/env bash
# Names in the Windows code page: the tool packs names of this system's locale as
# code page 1250 (Czech locale, or --code-page 1250), stores those bytes, lists them
# as the characters they are, and extracts them back to the locale's names; names and
# arguments that the code page lacks are errors that name them; Cyrillic under 1251.
#   test_code_page.sh ARCHIVER
set -uo pipefail
tool=${1:?path of the archiver tool}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() {  # run EXPECTED_EXIT COMMAND... (output in out/err); the C locale unless LC_ALL says otherwise
  local want=$1; shift
  LC_ALL=${LC_ALL:-C} "$@" </dev/null >out 2>err
  local got=$?
  [ "$got" -eq "$want" ] || { fail "$* exited $got, expected $want"; sed 's/^/  | /' out err; }
}
has() {  # has FILE BYTES: the file holds the bytes (given as printf escapes)
  LC_ALL=C grep -aqF "$(printf "$2")" "$1"
}

czech=""
if locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$'; then czech=cs_CZ.UTF-8; fi

mkdir -p p/Složka
echo 'novinky' > 'p/Co je nového.html'
echo 'čti' > 'p/Přečti si.txt'
echo 'kůň' > 'p/Složka/žluťoučký kůň.txt'

# The stored names are code page 1250 bytes, not the UTF-8 ones of the file system.
check_czech_archive() {  # check_czech_archive ARCHIVE HOW
  has "$1" 'Co je nov\xe9ho.html' || fail "$2: the name is stored in code page 1250"
  has "$1" 'P\xf8e\xe8ti si.txt' || fail "$2: Přečti si.txt stored in code page 1250"
  has "$1" 'Slo\x9eka\\\x9elu\x9dou\xe8k\xfd k\xf9\xf2.txt' || fail "$2: the nested name in code page 1250"
  has "$1" 'nov\xc3\xa9ho' && fail "$2: no UTF-8 name is stored"
  run 0 "$tool" list "$1" --json --code-page 1250
  grep -qF '"name": "Co je nov\u00e9ho.html"' out || fail "$2: json names the character: $(cat out)"
  grep -qF '"name": "P\u0159e\u010dti si.txt"' out || fail "$2: json of Přečti si.txt: $(cat out)"
  grep -qF '"comment": "Koment\u00e1\u0159"' out || fail "$2: the comment in code page 1250: $(cat out)"
}

run 0 "$tool" pack flag.arc p --code-page 1250 --comment 'Komentář'
check_czech_archive flag.arc "--code-page 1250"
if [ -n "$czech" ]; then
  LC_ALL=$czech run 0 "$tool" pack locale.arc p --comment 'Komentář'
  check_czech_archive locale.arc "the Czech locale"
  LC_ALL=$czech run 0 "$tool" list locale.arc
  grep -qF 'Složka\žluťoučký kůň.txt' out || fail "the listing shows the locale's characters: $(cat out)"
  LC_ALL=$czech run 0 "$tool" extract locale.arc -o out-locale
  diff -r p out-locale >/dev/null || fail "extracted in the Czech locale: $(ls -R out-locale)"
else
  echo "note: no cs_CZ.UTF-8 locale (scripts/bootstrap.sh makes it); only --code-page is checked"
fi
run 0 "$tool" extract flag.arc -o out-flag --code-page 1250
diff -r p out-flag >/dev/null || fail "extracted with --code-page 1250: $(ls -R out-flag)"
run 0 "$tool" list flag.arc --code-page 1250
grep -qF 'Co je nového.html' out || fail "the listing shows the name in UTF-8: $(cat out)"

# Cyrillic: stored in code page 1251, and no name at all in code page 1250.
mkdir r
echo 'привет' > r/Привет.txt
run 0 "$tool" pack ru.arc r --code-page 1251
has ru.arc '\xcf\xf0\xe8\xe2\xe5\xf2.txt' || fail "the Russian name is stored in code page 1251"
run 0 "$tool" extract ru.arc -o out-ru --code-page 1251
cmp -s r/Привет.txt out-ru/Привет.txt || fail "the Russian name comes back: $(ls out-ru)"
run 1 "$tool" pack cz.arc r --code-page 1250
grep -qF "Cannot open file $PWD/r/??????.txt" err || fail "the name 1250 lacks is named, as the system writes paths: $(cat err)"
[ -e cz.arc ] && fail "nothing is left of the refused archive"
run 1 "$tool" pack x.arc p --code-page 1250 --comment 'Жук'
grep -qF 'The value of --comment has a character that code page 1250 lacks' err || fail "comment refused: $(cat err)"
run 1 "$tool" pack x.arc p --code-page 1250 --key 'klíč-Ж-tajný'
grep -qF 'The key has a character' err || fail "key refused: $(cat err)"
grep -q 'tajn' err && fail "the key never shows"

# The engine's messages: the catalogue's texts shown in the terminal's encoding; where
# the catalogue's code page is not the names' one, the English texts.
head -c 100 /dev/urandom > junk.arc
VARNEL_LANGID=0419 run 1 "$tool" list junk.arc --code-page 1251
grep -qF 'Неверная сигнатура: файл' err || fail "Russian texts shown: $(cat err)"
VARNEL_LANGID=0419 run 1 "$tool" list junk.arc --code-page 1250
grep -qF 'is not a valid archive' err || fail "English texts beside code page 1250 names: $(cat err)"

# Usage.
run 2 "$tool" pack x.arc p --code-page 437
grep -qF -- '--code-page: 437 is no Windows code page' err || fail "437 refused: $(cat err)"
run 2 "$tool" list flag.arc --code-page cp1250
run 0 "$tool" list --help
grep -qF -- '--code-page N' out || fail "help names --code-page"

if [ "$failures" -ne 0 ]; then echo "$failures failures"; exit 1; fi
echo "code pages: all checks passed"
