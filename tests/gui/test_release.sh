#!/usr/bin/env bash
# Releases as a publisher makes them with `archiver release`:
#  - the single file "Varnel HTML Editor Setup.exe", alone in a folder, installs the
#    product unattended and through its pages (first page shot) with the same files,
#    shortcuts and log lines as the folder release it was made from;
#  - signed with a throw-away CA it verifies; one byte of its archive or its script
#    changed afterwards: the signature fails and the wizard refuses (exit code 1, the
#    reason in the log or a Czech error box, nothing written, nothing registered);
#  - a stamped folder release refuses a changed archive, script or segment, also a
#    segment changed while the run waits at the prompt for it;
#  - an archive without uninstal.log is refused before anything is made.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" release

W=455 H=312 NEXT=(388 284)
caption='Instalace Varnel HTML Editoru 2\.0'
archiver=${VARNEL_ARCHIVER:-$gui_source_dir/build/native/archiver}
[ -x "$archiver" ] || { echo "$archiver is not built (the native preset builds it)"; exit 1; }
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnel HTML Editor'
single_name='Varnel HTML Editor Setup.exe'

payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
head -c 2500000 /dev/urandom >"$payload/varnel.exe"
touch -d '2001-02-03 04:05:06' "$payload"/*

# A folder release: setup.exe, install.ini and varnel.arc packed with the options.
folder_release() {
    local dir
    dir=$(gui_app_dir)
    gui_install_ini "$dir" --target 'C:\Program Files\Varnel'
    "$archiver" pack --code-page 1250 "$dir/varnel.arc" "$payload" --block-size 4K "$@" >/dev/null ||
        gui_fail "packing failed"
    echo "$dir"
}

run_setup() {
    local exe=$1
    shift
    gui_traced "$exe" "$@"
    setup_rc=$?
}

flip_byte() { python3 -c 'import sys; p, at = sys.argv[1], int(sys.argv[2]); b = bytearray(open(p, "rb").read()); b[at] ^= 1; open(p, "wb").write(b)' "$@"; }
file_size() { stat -c %s "$1"; }
is_registered() { "$varnel_wine" reg query "HKLM\\$uninstall_key" >/dev/null 2>&1; }

# The run was refused: exit code 1, the reason in its log, nothing in the target.
expect_refused() {
    local what=$1 log=$2 target_unix=$3
    [ "$setup_rc" = 1 ] || gui_fail "$what: exit code $setup_rc, not 1"
    grep -q 'The release is refused: ' "$log" || gui_fail "$what: the log gives no reason:
$(cat "$log")"
    grep -q 'Exit code: 1 ' "$log" || gui_fail "$what: the log lacks exit code 1"
    [ -z "$(ls -A "$target_unix" 2>/dev/null)" ] || gui_fail "$what: files were written: $(ls -A "$target_unix")"
    ! is_registered || gui_fail "$what: the product was registered"
}

# Files, uninstal.log after its first line, and the log's per-file lines of one
# installation; what differs between two targets is the target itself.
installed_summary() {
    local target_unix=$1 log=$2
    (cd "$target_unix" && find . -type f | sort | while read -r f; do
        if [ "$f" = ./uninstal.log ]; then tail -n +2 "$f" | sha256sum; else sha256sum "$f"; fi
    done)
    tr -d '\r' <"$log" | sed -n 's/^[0-9:]* \(Written\|Shortcut\)[^:]*: //p' |
        sed "s|$(winepath_of "$target_unix" | sed 's/[\\.]/\\&/g')|TARGET|g" | sort
}

# --- An archive without uninstal.log is refused before anything is made.
dir=$(folder_release)
rm -f "$dir/varnel.arc"
mkdir "$gui_work/no-log" && cp "$payload/varnel.exe" "$gui_work/no-log/"
"$archiver" pack --code-page 1250 "$dir/varnel.arc" "$gui_work/no-log" >/dev/null || gui_fail "packing failed"
cp "$dir/setup.exe" "$gui_work/setup-before.exe"
"$archiver" release "$dir" -o "$gui_work/no-log.exe" >"$gui_work/out.txt" 2>&1 && gui_fail "an archive without uninstal.log was released"
grep -q 'uninstal.log' "$gui_work/out.txt" || gui_fail "the refusal does not name uninstal.log: $(cat "$gui_work/out.txt")"
[ -e "$gui_work/no-log.exe" ] && gui_fail "a refused release left a file"
"$archiver" release "$dir" --folder >/dev/null 2>&1 && gui_fail "a folder release without uninstal.log was stamped"
cmp -s "$dir/setup.exe" "$gui_work/setup-before.exe" || gui_fail "a refused folder release changed setup.exe"

# --- The folder release and the single file made from it install the same.
dir=$(folder_release)
single_dir="$gui_work/download"
mkdir "$single_dir"
"$archiver" release "$dir" -o "$single_dir/$single_name" >"$gui_work/out.txt" 2>&1 ||
    gui_fail "archiver release failed: $(cat "$gui_work/out.txt")"
grep -q "$(sha256sum <"$dir/varnel.arc" | cut -d' ' -f1)" "$gui_work/out.txt" || gui_fail "the archive's digest is not shown"
single="$single_dir/$single_name"
[ "$(file_size "$single")" = $(($(file_size "$gui_exe") + $(file_size "$dir/install.ini") + $(file_size "$dir/varnel.arc"))) ] ||
    gui_fail "the single file is not the wizard, the script and the archive"
"$archiver" list "$single" >/dev/null || gui_fail "the engine does not find the archive inside the single file"

run_setup "$dir/setup.exe" /VERYSILENT "/DIR=$(winepath_of "$gui_work/by-folder")" "/LOG=$(winepath_of "$gui_work/folder.log")"
[ "$setup_rc" = 0 ] || gui_fail "the folder release ended with $setup_rc: $(cat "$gui_work/folder.log")"
folder_group=$(gui_start_menu_group) && folder_links=$(ls "$folder_group" | sort)
"$varnel_wine" reg delete "HKLM\\$uninstall_key" /f >/dev/null 2>&1
rm -rf "$folder_group"
run_setup "$single" /VERYSILENT "/DIR=$(winepath_of "$gui_work/by-single")" "/LOG=$(winepath_of "$gui_work/single.log")"
[ "$setup_rc" = 0 ] || gui_fail "the single file ended with $setup_rc: $(cat "$gui_work/single.log")"
grep -q 'Single-file release' "$gui_work/single.log" || gui_fail "the log does not say where the archive was"
[ "$(installed_summary "$gui_work/by-single" "$gui_work/single.log")" = "$(installed_summary "$gui_work/by-folder" "$gui_work/folder.log")" ] ||
    gui_fail "the single file installed other than the folder release:
$(diff <(installed_summary "$gui_work/by-folder" "$gui_work/folder.log") <(installed_summary "$gui_work/by-single" "$gui_work/single.log"))"
[ "$(head -n1 "$gui_work/by-single/uninstal.log")" = "$(winepath_of "$gui_work/by-single")"'\'$'\r' ] ||
    gui_fail "uninstal.log was not rewritten"
single_group=$(gui_start_menu_group) || gui_fail "no Start-menu group"
[ "$(ls "$single_group" | sort)" = "$folder_links" ] || gui_fail "the shortcuts differ: $(ls "$single_group")"
is_registered || gui_fail "the single file did not register the product"
"$varnel_wine" reg delete "HKLM\\$uninstall_key" /f >/dev/null 2>&1

# Through its pages: the first page as the user meets it, then on to the last.
target_unix="$gui_work/by-single-interactive"
mkdir "$target_unix"
gui_install_ini "$dir" --target "$(winepath_of "$target_unix")"
"$archiver" release "$dir" -o "$single" >/dev/null || gui_fail "archiver release failed"
gui_start_program "$single"
wizard=$(gui_window "$caption")
gui_expect "^show $caption\$"
gui_shot single-file-first-page
gui_key "$wizard" Return
gui_expect '^page Cesta '
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect '^status Kopiruji se soubory\.\.\.$'
gui_expect '^box Informace: Instalace proběhla uspěšně!$'
gui_key "$(gui_window Informace)" Return
gui_expect '^page Finish back=0 next=Dokončit$'
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_wait_exit 0
cmp -s "$payload/varnel.exe" "$target_unix/varnel.exe" || gui_fail "the interactive run did not install varnel.exe"
"$varnel_wine" reg delete "HKLM\\$uninstall_key" /f >/dev/null 2>&1

# --- Signed, then changed: the signature fails and the wizard refuses.
. "$gui_source_dir/tests/package/test_ca.sh"
make_test_ca "$gui_work/ca" || gui_fail "the test CA could not be made"
interactive_target="$gui_work/t-interactive"
mkdir "$interactive_target"
gui_install_ini "$dir" --target "$(winepath_of "$interactive_target")"
"$archiver" release "$dir" -o "$single" >/dev/null || gui_fail "archiver release failed"
"$gui_source_dir/packaging/sign.sh" --pkcs12 "$gui_work/ca/signer.p12" --password-file "$gui_work/ca/password.txt" \
    --ca "$gui_work/ca/ca.crt" "$single" >/dev/null || gui_fail "signing the single file failed"
osslsigncode verify -CAfile "$gui_work/ca/ca.crt" -in "$single" >/dev/null 2>&1 || gui_fail "the signed single file does not verify"
run_setup "$single" /VERYSILENT "/DIR=$(winepath_of "$gui_work/signed")" "/LOG=$(winepath_of "$gui_work/signed.log")"
[ "$setup_rc" = 0 ] || gui_fail "the signed single file ended with $setup_rc: $(cat "$gui_work/signed.log")"
"$varnel_wine" reg delete "HKLM\\$uninstall_key" /f >/dev/null 2>&1

code=$(file_size "$gui_exe")
script=$(file_size "$dir/install.ini")
for case in "archive:$((code + script + $(file_size "$dir/varnel.arc") / 2))" "script:$((code + 5))"; do
    what=${case%%:*}
    changed="$gui_work/changed-$what/$single_name"
    mkdir -p "$(dirname "$changed")"
    cp "$single" "$changed"
    flip_byte "$changed" "${case#*:}"
    osslsigncode verify -CAfile "$gui_work/ca/ca.crt" -in "$changed" >/dev/null 2>&1 &&
        gui_fail "the single file with its $what changed still verifies"
    run_setup "$changed" /VERYSILENT "/DIR=$(winepath_of "$gui_work/t-$what")" "/LOG=$(winepath_of "$gui_work/$what.log")"
    expect_refused "single file, $what changed" "$gui_work/$what.log" "$gui_work/t-$what"
done

# The changed archive through the pages: the Czech error box, then the end.
gui_start_program "$gui_work/changed-archive/$single_name"
wizard=$(gui_window "$caption")
gui_key "$wizard" Return
gui_expect '^page Cesta '
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect '^box Chyba: Instalační soubor neodpovídá podepsanému vydání'
gui_shot refused
gui_key "$(gui_window Chyba)" Return
gui_wait_exit 1
[ -z "$(ls -A "$interactive_target")" ] || gui_fail "the refused run wrote: $(ls -A "$interactive_target")"
! is_registered || gui_fail "the refused run registered the product"

# --- A stamped folder release: archive, script, a segment changed.
dir=$(folder_release --segment-size 1M)
[ -f "$dir/varnel-003.mmm" ] || gui_fail "the archive was not split in three"
"$archiver" release "$dir" -o "$gui_work/split.exe" >/dev/null 2>&1 && gui_fail "a split archive was made a single file"
"$archiver" release "$dir" --folder >/dev/null || gui_fail "stamping the folder release failed"
run_setup "$dir/setup.exe" /VERYSILENT "/DIR=$(winepath_of "$gui_work/split-ok")" "/LOG=$(winepath_of "$gui_work/split-ok.log")"
[ "$setup_rc" = 0 ] || gui_fail "the stamped folder release ended with $setup_rc: $(cat "$gui_work/split-ok.log")"
"$varnel_wine" reg delete "HKLM\\$uninstall_key" /f >/dev/null 2>&1
for file in varnel.arc install.ini varnel-002.mmm varnel-003.mmm; do
    cp "$dir/$file" "$gui_work/kept"
    flip_byte "$dir/$file" $(($(file_size "$dir/$file") - 3))
    run_setup "$dir/setup.exe" /VERYSILENT "/DIR=$(winepath_of "$gui_work/t-$file")" "/LOG=$(winepath_of "$gui_work/$file.log")"
    expect_refused "folder release, $file changed" "$gui_work/$file.log" "$gui_work/t-$file"
    mv "$gui_work/kept" "$dir/$file"
done

# The second segment missing; while the wizard waits at its prompt a changed one is
# put there: refused when it is opened.
mv "$dir/varnel-002.mmm" "$gui_work/"
cp "$gui_work/varnel-002.mmm" "$gui_work/changed-002.mmm"
flip_byte "$gui_work/changed-002.mmm" 100000
target_unix="$gui_work/t-prompt"
mkdir "$target_unix"
gui_install_ini "$dir" --target "$(winepath_of "$target_unix")"
"$archiver" release "$dir" --folder >/dev/null 2>&1 && gui_fail "a folder release with a segment missing was stamped"
mv "$gui_work/varnel-002.mmm" "$dir/"
"$archiver" release "$dir" --folder >/dev/null || gui_fail "stamping the folder release failed"
mv "$dir/varnel-002.mmm" "$gui_work/"
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${NEXT[@]}"
prompt=$(gui_window 'System Message')
cp "$gui_work/changed-002.mmm" "$dir/varnel-002.mmm"
gui_key "$prompt" Return
gui_expect '^box Chyba: Instalační soubor neodpovídá podepsanému vydání'
gui_shot refused-at-prompt
gui_key "$(gui_window Chyba)" Return
gui_expect '^journal rollback .* problems=0$'
# The files of the first segment were written by then (one pass over the archive):
# the notice that they were taken back.
gui_expect '^box Informace: Instalace nebyla dokončena\. '
gui_key "$(gui_window Informace)" Return
gui_wait_exit 1
[ -z "$(ls -A "$target_unix")" ] || gui_fail "files stayed after the refusal: $(ls -A "$target_unix")"
! is_registered || gui_fail "the refused run registered the product"

echo "release: single file and stamped folder releases install, and refuse what was changed"
