#!/usr/bin/env bash
# archiver extract into a target folder that someone prepared: links in a folder
# component and at a file's name, dangling links, hard links, FIFOs, a target that is
# itself a link, a full disk. Nothing outside the target may change, and each refusal
# names its entry.
#   test_extract_hostile_target.sh ARCHIVER
set -uo pipefail
tool=${1:?path of the archiver tool}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() {  # run EXPECTED_EXIT COMMAND... (output in out/err); no run may take long
  local want=$1; shift
  timeout 20 "$@" </dev/null >out 2>err
  local got=$?
  [ "$got" -eq "$want" ] || { fail "$* exited $got, expected $want"; sed 's/^/  | /' out err; }
}

# What lies outside the target: names, kinds, modes, sizes, times and contents.
snapshot() {
  (cd outside && find . -printf '%p %y %m %s %T@ %l\n' | sort
   find . -type f -exec sha256sum {} + | sort -k2)
}

mkdir -p p/docs
echo 'new a' > p/a.txt
echo 'new b' > p/b.txt
echo 'new h' > p/h.txt
echo 'new f' > p/f.txt
echo 'new docs' > p/docs/a.txt
run 0 "$tool" pack files.arc p

mkdir -p outside/dir
echo 'secret' > outside/secret.txt
echo 'read-only' > outside/ro.txt && chmod 0444 outside/ro.txt
echo 'other name' > outside/hard.txt
echo 'kept' > outside/dir/a.txt
before=$(snapshot)

# Each row: a label, how to prepare the fresh target t, the restore option, the exit
# code, a pattern the error output must show ('' for none), and a check afterwards.
rows=(
  "folder link|ln -s ../outside/dir t/docs|--overwrite|1|\"docs\\\\a.txt\".*is a link|[ -L t/docs ] && [ -f t/a.txt ]"
  "folder link, skip over a file that is there|ln -s ../outside/dir t/docs|--skip|0||[ -L t/docs ] && [ -f t/a.txt ]"
  "link at the name, overwrite|ln -s ../outside/secret.txt t/a.txt|--overwrite|0||[ ! -L t/a.txt ] && grep -qx 'new a' t/a.txt"
  "link to a read-only file, overwrite|ln -s ../outside/ro.txt t/a.txt|--overwrite|0||[ ! -L t/a.txt ] && grep -qx 'new a' t/a.txt"
  "link at the name, skip|ln -s ../outside/secret.txt t/a.txt|--skip|0||[ -L t/a.txt ] && grep -qx 'new b' t/b.txt"
  "dangling link, overwrite|ln -s ../outside/created.txt t/b.txt|--overwrite|0||[ ! -L t/b.txt ] && grep -qx 'new b' t/b.txt"
  "dangling link, update|ln -s ../outside/created.txt t/b.txt && touch -h -d 2000-01-01 t/b.txt|--update|0||[ ! -L t/b.txt ]"
  "hard link, overwrite|ln outside/hard.txt t/h.txt|--overwrite|0||grep -qx 'new h' t/h.txt"
  "FIFO, update|mkfifo t/f.txt && touch -d 2000-01-01 t/f.txt|--update|1|\"f.txt\".*not a regular file|[ -p t/f.txt ] && [ -f t/h.txt ]"
  "FIFO, overwrite|mkfifo t/f.txt|--overwrite|1|\"f.txt\".*not a regular file|[ -p t/f.txt ] && [ -f t/h.txt ]"
)
for row in "${rows[@]}"; do
  IFS='|' read -r label prepare option code pattern check <<<"$row"
  rm -rf t && mkdir t && chmod -R u+w outside
  chmod 0444 outside/ro.txt
  eval "$prepare" || fail "$label: preparing"
  run "$code" "$tool" extract files.arc -o t "$option" --continue-on-error
  if [ -n "$pattern" ]; then
    grep -q "$pattern" err || fail "$label: the refusal names its entry: $(cat err)"
  fi
  eval "$check" || fail "$label: result: $(ls -l t)"
  [ "$(snapshot)" = "$before" ] || fail "$label: the outside folder changed"
  [ -z "$(find t -name '*.tmp')" ] || fail "$label: a temporary file stayed: $(find t -name '*.tmp')"
done

# The target folder itself may be a link: the user chose it.
mkdir -p real && ln -s real chosen
run 0 "$tool" extract files.arc -o chosen
grep -qx 'new docs' real/docs/a.txt || fail "a target that is a link is used"

# A full disk, as a file size limit: the message names the file and the reason.
head -c 200000 /dev/urandom > p/docs/big.bin
run 0 "$tool" pack big.arc p
(ulimit -f 64; trap '' XFSZ; timeout 20 "$tool" extract big.arc -o full </dev/null >out 2>err)
[ $? -eq 1 ] || fail "a write that fails ends the run with 1"
grep -q 'big.bin: File too large' err || fail "the failed write names the file and why: $(cat err)"
[ ! -e full/docs/big.bin ] || fail "no partial file stays"

if [ "$failures" -ne 0 ]; then echo "$failures failures"; exit 1; fi
echo "extract into a prepared target: all checks passed"
