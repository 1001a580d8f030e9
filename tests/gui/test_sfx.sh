#!/usr/bin/env bash
# The self-extracting archive that `archiver pack --sfx` makes extracts itself:
# `NAME.exe -o FOLDER` under Wine, with the options and exit codes of
# `archiver extract` run on the same file. A table of cases: it extracts, a wrong
# key, a truncated file, a target whose files exist (asked without a terminal:
# passed over; --overwrite; --skip), bad usage.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" sfx

archiver=${VARNEL_ARCHIVER:-$gui_source_dir/build/native/archiver}
[ -x "$archiver" ] || { echo "$archiver is not built (the native preset builds it)"; exit 1; }
stub="$gui_build/sfx_stub.exe"
[ -f "$stub" ] || { echo "$stub is not built"; exit 1; }

payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
head -c 400000 /dev/urandom >"$payload/varnel.exe"
printf 'spravny-klic-2000\n' >"$gui_work/key.txt"
printf 'spatny-klic-2000\n' >"$gui_work/wrong.txt"
"$archiver" pack --code-page 1250 "$gui_work/plain.exe" "$payload" --sfx "$stub" >/dev/null || gui_fail "packing failed"
"$archiver" pack --code-page 1250 "$gui_work/keyed.exe" "$payload" --sfx "$stub" --key-file "$gui_work/key.txt" \
    >/dev/null || gui_fail "packing failed"
cp "$gui_work/plain.exe" "$gui_work/truncated.exe"
truncate -s -5000 "$gui_work/truncated.exe"

# Runs the self-extractor under Wine and archiver extract on the same file into
# twin folders; both exit codes must be the expected one.
case_of() {
    local name=$1 expected=$2 exe=$3 out=$4
    shift 4
    local sfx_out="$gui_work/sfx-$out" tool_out="$gui_work/tool-$out" sfx_rc tool_rc
    "$varnel_wine" "$gui_work/$exe" -o "$(winepath_of "$sfx_out")" "$@" </dev/null >"$gui_work/sfx.txt" 2>&1
    sfx_rc=$?
    "$archiver" extract "$gui_work/$exe" -o "$tool_out" "$@" </dev/null >"$gui_work/tool.txt" 2>&1
    tool_rc=$?
    [ "$sfx_rc" = "$expected" ] || gui_fail "$name: the self-extractor ended with $sfx_rc, not $expected: $(cat "$gui_work/sfx.txt")"
    [ "$tool_rc" = "$expected" ] || gui_fail "$name: archiver extract ended with $tool_rc, not $expected"
}

same_files() {
    local out=$1 file
    for file in varnel.exe ctimne.txt 'Co je nového.html' uninstall.exe uninstal.log; do
        cmp -s "$payload/$file" "$gui_work/sfx-$out/$file" || gui_fail "$out: $file was not extracted as packed"
    done
}

# Relative names mean the same file to both programs.
cd "$gui_work" || exit 1
case_of "extracts" 0 plain.exe out
same_files out
case_of "enciphered, right key" 0 keyed.exe keyed --key-file key.txt
same_files keyed
case_of "wrong key" 1 keyed.exe wrong --key-file wrong.txt
case_of "truncated" 1 truncated.exe truncated

# The target's files exist: changed copies, so that what happens to them shows.
echo changed >"$gui_work/sfx-out/ctimne.txt"
case_of "target exists, no terminal to ask" 0 plain.exe out
grep -qx changed "$gui_work/sfx-out/ctimne.txt" || gui_fail "a file was replaced without being asked"
case_of "target exists, --skip" 0 plain.exe out --skip
grep -qx changed "$gui_work/sfx-out/ctimne.txt" || gui_fail "--skip replaced a file"
case_of "target exists, --overwrite" 0 plain.exe out --overwrite
same_files out

case_of "unknown option" 2 plain.exe usage --no-such-option
"$varnel_wine" "$gui_work/plain.exe" </dev/null >"$gui_work/sfx.txt" 2>&1
[ $? = 2 ] || gui_fail "without arguments the self-extractor does not end with 2"
grep -q -- '-o FOLDER' "$gui_work/sfx.txt" || gui_fail "without arguments it does not say how to use it: $(cat "$gui_work/sfx.txt")"

echo "sfx: extracts itself with the options and exit codes of archiver extract"
