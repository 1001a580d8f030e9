#!/usr/bin/env bash
# setup.exe from the command line, as an administrator's script runs it: each exit
# code from a real case with its reason in the log and nothing registered (a file
# passed over in an interactive run too); then
# /VERYSILENT and /SILENT installations into folders whose names hold blanks and
# Czech letters (files, dates, uninstal.log, shortcuts, log, registration read back
# with reg), /NOICONS leaving the Start menu alone, existing files kept without
# /OVERWRITE and replaced with it; logs never written through a link planted under
# their names, and no log holding the key; the Start-menu group replaced by a link
# left alone; no file named by the environment written; /DIR with forward slashes
# and a relative one; /? with the options and exit codes.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" unattended

W=455 H=312 END=(76 284)
caption='Instalace Varnel HTML Editoru 2\.0'
archiver=${VARNEL_ARCHIVER:-$gui_source_dir/build/native/archiver}
[ -x "$archiver" ] || { echo "$archiver is not built (the native preset builds it)"; exit 1; }
versioned="$gui_build/fixtures/versioned.exe"
[ -f "$versioned" ] || { echo "$versioned is not built (the pe_fixtures target)"; exit 1; }
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnel HTML Editor'
key='tajny-klic-2000'
logs="$gui_work/logs"
mkdir -p "$logs"

# The product: varnel.exe carries a version resource (1.2, "Varnel Software").
payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
cp "$versioned" "$payload/varnel.exe"
touch -d '2001-02-03 04:05:06' "$payload"/*
# A product with a large file: many blocks, more than one segment, time to watch.
big="$gui_work/payload-big"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$big"
head -c 3000000 /dev/urandom >"$big/varnel.exe"
touch -d '2001-02-03 04:05:06' "$big"/*

# A folder with setup.exe, install.ini and the archive packed with the options.
app_with() {
    local from=$1 dir
    shift
    dir=$(gui_app_dir)
    gui_install_ini "$dir" --target 'C:\Program Files\Varnel'
    "$archiver" pack --code-page 1250 "$dir/varnel.arc" "$from" "$@" >/dev/null || gui_fail "packing failed"
    echo "$dir"
}

# Runs setup.exe to its end; its exit code in setup_rc.
run_setup() {
    local dir=$1
    shift
    gui_traced "$dir/setup.exe" "$@"
    setup_rc=$?
}

# A run that must fail: its exit code, and the reason as its log states it.
expect_failure() {
    local code=$1 reason=$2 log=$3
    [ "$setup_rc" = "$code" ] || gui_fail "exit code $setup_rc instead of $code (expected: $reason)"
    grep -qF -- "$reason" "$log" || gui_fail "the log does not name '$reason':
$(cat "$log")"
    grep -qxE "[0-9:]{8} Exit code: $code \(.*\)" <(tr -d '\r' <"$log") || gui_fail "the log lacks the exit code $code"
    grep -q 'Registered' "$log" && gui_fail "a failed run registered the product"
    return 0
}

unix_of_reg() { iconv -f cp852 -t utf-8 | tr -d '\r'; }
registered() { "$varnel_wine" reg query "$1\\$uninstall_key" 2>/dev/null | unix_of_reg; }
is_registered() { "$varnel_wine" reg query "$1\\$uninstall_key" >/dev/null 2>&1; }

# --- Every exit code from a real case, before anything is installed.
dir=$(app_with "$payload")
run_setup "$dir" /VERYSILENT /PASSWORD=geheim "/LOG=$(winepath_of "$logs/unknown.log")"
expect_failure 1 'Unknown option /PASSWORD' "$logs/unknown.log"
grep -q geheim "$logs/unknown.log" && gui_fail "the log repeats the value of an unknown option"

rm "$dir/install.ini"
run_setup "$dir" /VERYSILENT "/LOG=$(winepath_of "$logs/no-script.log")"
expect_failure 1 "install.ini cannot be read: File not found" "$logs/no-script.log"

dir=$(app_with "$payload")
rm "$dir/varnel.arc"
run_setup "$dir" /VERYSILENT "/LOG=$(winepath_of "$logs/no-archive.log")"
expect_failure 1 "the archive \"$(winepath_of "$dir")\\varnel.arc\" cannot be opened" "$logs/no-archive.log"
head -c 5000 /dev/urandom >"$dir/varnel.arc"
run_setup "$dir" /VERYSILENT "/LOG=$(winepath_of "$logs/not-archive.log")"
expect_failure 1 "the archive \"$(winepath_of "$dir")\\varnel.arc\" cannot be opened" "$logs/not-archive.log"

dir=$(app_with "$big" --block-size 4K)
gui_damage_block "$dir/varnel.arc" varnel.exe
run_setup "$dir" /VERYSILENT "/DIR=$(winepath_of "$gui_work/damaged")" "/LOG=$(winepath_of "$logs/damaged.log")"
expect_failure 3 'Result: the installation failed while copying: Bad CRC' "$logs/damaged.log"
grep -qF "Failed: $(winepath_of "$gui_work/damaged")\\varnel.exe (3000000 bytes): Bad CRC" "$logs/damaged.log" ||
    gui_fail "the log does not name the failed file"

dir=$(app_with "$big" --block-size 4K --segment-size 1M)
rm "$dir/varnel-002.mmm"
run_setup "$dir" /VERYSILENT "/DIR=$(winepath_of "$gui_work/split")" "/LOG=$(winepath_of "$logs/segment.log")"
expect_failure 3 'segment 2 of the archive is missing' "$logs/segment.log"

printf '%s\r\nsecond line\r\n' "$key" >"$gui_work/key.txt"
printf 'spatny-klic\n' >"$gui_work/wrong-key.txt"
dir=$(app_with "$payload" --key-file "$gui_work/key.txt")
run_setup "$dir" /VERYSILENT "/DIR=$(winepath_of "$gui_work/no-key")" "/LOG=$(winepath_of "$logs/no-key.log")"
expect_failure 5 'the archive is enciphered and no key file was given' "$logs/no-key.log"
run_setup "$dir" /VERYSILENT "/DIR=$(winepath_of "$gui_work/wrong-key")" \
    "/KEYFILE=$(winepath_of "$gui_work/wrong-key.txt")" "/LOG=$(winepath_of "$logs/wrong-key.log")"
expect_failure 5 'Result: no key or a wrong key for the enciphered archive: wrong key' "$logs/wrong-key.log"
enciphered=$dir

dir=$(app_with "$payload")
: >"$gui_work/a-file"
run_setup "$dir" /VERYSILENT "/DIR=$(winepath_of "$gui_work/a-file/Varnel")" "/LOG=$(winepath_of "$logs/target.log")"
expect_failure 4 "cannot make the folder $(winepath_of "$gui_work/a-file"): " "$logs/target.log"

# End on the first page of an interactive run, logged with /LOG: exit code 2.
gui_start "$dir" "/LOG=$(winepath_of "$logs/ended.log")"
wizard=$(gui_window "$caption")
gui_expect "^show $caption\$"
gui_click "$wizard" $W $H "${END[@]}"
gui_key "$(gui_window Dotaz)" Return           # "&Ano"
gui_wait_exit 2
setup_rc=2
expect_failure 2 'Outcome: the wizard was ended before the installation completed' "$logs/ended.log"
# An interactive run with an option it does not know says so, and ends with 1.
gui_start "$dir" /Bogus
gui_expect '^error Unknown option /Bogus$'
gui_key "$(gui_window 'Instalace Varnel HTML Editoru')" Return
gui_wait_exit 1

# An interactive run whose damaged file the user passes over ("&Yes" to go on) ends
# as the wizard always has, with its success message, but exits with 3 and registers
# nothing. /DIR and /OVERWRITE fill the folder page (the unattended run over the
# damaged archive was undone, its folder too: the wizard asks to make it).
dir=$(app_with "$big" --block-size 4K)
gui_damage_block "$dir/varnel.arc" varnel.exe
gui_start "$dir" "/DIR=$(winepath_of "$gui_work/damaged")" /OVERWRITE "/LOG=$(winepath_of "$logs/passed-over.log")"
wizard=$(gui_window "$caption")
gui_expect "^show $caption\$"
gui_key "$wizard" Return
gui_expect '^page Cesta '
gui_key "$wizard" Return
gui_key "$(gui_window Dotaz)" Return           # "&Ano": make the folder
gui_key "$(gui_window Confirmation)" Return    # "&Yes": go on without the file
gui_expect '^box Informace: Instalace proběhla uspěšně!$'
gui_key "$(gui_window Informace)" Return
gui_expect '^page Finish '
gui_key "$wizard" Return                       # "Dokončit"
gui_wait_exit 3
setup_rc=3
expect_failure 3 "Failed: $(winepath_of "$gui_work/damaged")\varnel.exe (3000000 bytes): Bad CRC" "$logs/passed-over.log"

for hive in HKCU HKLM; do
    is_registered $hive && gui_fail "a failed run registered the product under $hive"
done

# --- /VERYSILENT into a folder with blanks and Czech letters, with the key.
target1_unix="$gui_work/Program Files/Varnel Čeština"
target1=$(winepath_of "$target1_unix")
run_setup "$enciphered" /VERYSILENT "/DIR=$target1" "/KEYFILE=$(winepath_of "$gui_work/key.txt")" \
    "/LOG=$(winepath_of "$logs/very-silent.log")"
[ "$setup_rc" = 0 ] || gui_fail "the /VERYSILENT run ended with $setup_rc: $(cat "$logs/very-silent.log")"
gui_trace_lines | grep -q '^show ' && gui_fail "/VERYSILENT showed a window"
for file in varnel.exe ctimne.txt 'Co je nového.html' uninstall.exe; do
    cmp -s "$payload/$file" "$target1_unix/$file" || gui_fail "$file differs from the packed one"
    [ "$(stat -c %Y "$target1_unix/$file")" = "$(stat -c %Y "$payload/$file")" ] || gui_fail "$file lost its date"
    grep -qF "Written: $target1\\$file ($(stat -c %s "$payload/$file") bytes)" "$logs/very-silent.log" ||
        gui_fail "the log does not list $file with its size"
done
[ "$(head -n1 "$target1_unix/uninstal.log" | iconv -f cp1250 -t utf-8)" = "$target1\\"$'\r' ] ||
    gui_fail "uninstal.log was not rewritten"
log=$(tr -d '\r' <"$logs/very-silent.log")
for line in "Command line: /VERYSILENT /DIR=\"$target1\" /KEYFILE=\"$(winepath_of "$gui_work/key.txt")\" /LOG=\"$(winepath_of "$logs/very-silent.log")\"" \
    "Install script read: $(winepath_of "$enciphered")\\install.ini" "Target folder: $target1\\" \
    "Uninstall log rewritten: $target1\\uninstal.log now starts with $target1\\" "Result: installed" \
    "Exit code: 0 (installed)"; do
    grep -qF -- "$line" <<<"$log" || gui_fail "the log lacks '$line':
$log"
done
[ "$(grep -c 'Shortcut: ' <<<"$log")" = 4 ] || gui_fail "the log lists $(grep -c 'Shortcut: ' <<<"$log") shortcuts"
head -c 3 "$logs/very-silent.log" | cmp -s - <(printf '\xEF\xBB\xBF') || gui_fail "the log does not start as UTF-8"

group=$(find "$WINEPREFIX/drive_c/users" -type d -name 'Varnel HTML Editor' | head -n1)
[ -n "$group" ] || gui_fail "no Start-menu group"
VARNEL_LNK_DUMP=$(winepath_of "$group") VARNEL_LNK_OUT=$(winepath_of "$gui_work/links.txt") \
    "$varnel_wine" "$gui_build/tests/win_tests.exe" --gtest_filter='ShellLinkDump.*' >>"$gui_work/wine.log" 2>&1 ||
    gui_fail "the shortcuts could not be read"
links=$(iconv -f cp1250 -t utf-8 "$gui_work/links.txt" | sort)
want=$(sort <<EOT
Varnel HTML Editor 2.0.lnk|$target1\\varnel.exe|$target1\\|Varnel HTML Editor 2.0
Přečti si.lnk|$target1\\ctimne.txt|$target1\\|Přečti si!
Co je nového v Varnel HTML Editoru.lnk|$target1\\Co je nového.html|$target1\\|Co je nového v Varnel HTML Editoru
Odinstalovat Varnel HTML Editor.lnk|$target1\\uninstall.exe|$target1\\|Odinstalovat Varnel HTML Editor
EOT
)
[ "$links" = "$want" ] || gui_fail "the shortcuts read:
$links"

# The registration, where the log says it went (Wine runs programs elevated).
hive=$(sed -n 's/.*Registered in the list of installed programs: \(HKEY_[A-Z_]*\)\\.*/\1/p' <<<"$log")
[ -n "$hive" ] || gui_fail "the log does not say where the product was registered"
values=$(registered "$hive" | sed -n 's/^ *\([A-Za-z]*\) *\(REG_[A-Z]*\) *\(.*\)$/\1|\2|\3/p' | sort)
want=$(sort <<EOT
DisplayName|REG_SZ|Varnel HTML Editor 2.0
DisplayIcon|REG_SZ|$target1\\varnel.exe
InstallLocation|REG_SZ|$target1\\
UninstallString|REG_SZ|"$target1\\uninstall.exe"
DisplayVersion|REG_SZ|1.2
Publisher|REG_SZ|Varnel Software
EstimatedSize|REG_DWORD|0x$(printf '%x' $((($(cat "$payload"/* | wc -c) + 1023) / 1024)))
InstallDate|REG_SZ|$(date +%Y%m%d)
NoModify|REG_DWORD|0x1
NoRepair|REG_DWORD|0x1
EOT
)
[ "$values" = "$want" ] || gui_fail "the registration reads:
$values
expected:
$want"

# --- /SILENT /NOICONS: only the copying page, closing by itself; the Start menu as
# it was; the log in the temporary folder.
touch "$group/jiny.txt"
menu_before=$(cd "$group" && ls -l --time-style=full-iso)
dir=$(app_with "$big" --block-size 4K)
target2_unix="$gui_work/Tichá instalace"
gui_start "$dir" /silent /noicons "/DIR=$(winepath_of "$target2_unix")"
gui_expect '^gauge [1-9]'
gui_shot silent-copying
gui_wait_exit 0
gui_trace_lines | grep -q '^box ' && gui_fail "/SILENT showed a message"
xdotool search --onlyvisible --name '.' >/dev/null 2>&1 && gui_fail "a window is left after /SILENT"
for file in varnel.exe ctimne.txt uninstall.exe; do
    cmp -s "$big/$file" "$target2_unix/$file" || gui_fail "$file differs from the packed one"
    [ "$(stat -c %Y "$target2_unix/$file")" = "$(stat -c %Y "$big/$file")" ] || gui_fail "$file lost its date"
done
[ "$(head -n1 "$target2_unix/uninstal.log" | iconv -f cp1250 -t utf-8)" = "$(winepath_of "$target2_unix")\\"$'\r' ] ||
    gui_fail "uninstal.log was not rewritten by /SILENT"
registered "$hive" | grep -qE "^ +InstallLocation +REG_SZ +$(winepath_of "$target2_unix" | sed 's/[\\.]/\\&/g')\\\\\$" ||
    gui_fail "the registration does not name the /SILENT target: $(registered "$hive")"
[ "$(cd "$group" && ls -l --time-style=full-iso)" = "$menu_before" ] || gui_fail "/NOICONS touched the Start menu"
temp_log=$(find "$WINEPREFIX/drive_c/users" -name 'Varnel HTML Editor Setup ????-??-?? ??-??-??.log' | head -n1)
[ -n "$temp_log" ] || gui_fail "no log in the temporary folder"
temp_unix=$(dirname "$temp_log")
grep -qF 'No Start-menu shortcuts (/NOICONS)' "$temp_log" && grep -qF 'Exit code: 0' "$temp_log" ||
    gui_fail "the temporary log reads: $(cat "$temp_log")"
mv "$temp_log" "$logs/"

# --- Without /OVERWRITE an existing file stays and is listed as kept; a link planted
# under the log's name to another file stays as it was, the log goes beside it.
printf 'upraveno\r\n' >"$target1_unix/ctimne.txt"
printf 'obeť\n' >"$gui_work/victim.txt"
ln -s "$gui_work/victim.txt" "$logs/kept.log"
dir=$(app_with "$payload")
run_setup "$dir" /VERYSILENT "/DIR=$target1" "/LOG=$(winepath_of "$logs/kept.log")"
[ "$setup_rc" = 0 ] || gui_fail "the run over the installation ended with $setup_rc"
[ "$(cat "$gui_work/victim.txt")" = 'obeť' ] || gui_fail "the log was written through the planted link"
[ -L "$logs/kept.log" ] || gui_fail "the planted link is gone"
[ "$(cat "$target1_unix/ctimne.txt")" = $'upraveno\r' ] || gui_fail "an existing file was replaced"
grep -qF "Kept: $target1\\ctimne.txt ($(stat -c %s "$payload/ctimne.txt") bytes)" "$logs/kept (2).log" ||
    gui_fail "the kept file is not in the log: $(cat "$logs/kept (2).log")"

# With /OVERWRITE it is replaced. No /LOG: the log goes to the temporary folder,
# where links under the names of the next seconds lead to another file.
now=$(date +%s)
for ((s = 0; s < 40; s++)); do
    ln -s "$gui_work/victim.txt" "$temp_unix/Varnel HTML Editor Setup $(date -d "@$((now + s))" '+%Y-%m-%d %H-%M-%S').log"
done
run_setup "$dir" /VERYSILENT /OVERWRITE "/DIR=$target1"
[ "$setup_rc" = 0 ] || gui_fail "the run with /OVERWRITE ended with $setup_rc"
[ "$(cat "$gui_work/victim.txt")" = 'obeť' ] || gui_fail "a log was written through a planted link"
cmp -s "$payload/ctimne.txt" "$target1_unix/ctimne.txt" || gui_fail "/OVERWRITE did not replace the file"
temp_log=$(find "$temp_unix" -type f -name 'Varnel HTML Editor Setup * (2).log' | head -n1)
[ -n "$temp_log" ] || gui_fail "no log beside the planted links: $(ls "$temp_unix")"
grep -qF "Written: $target1\\ctimne.txt" "$temp_log" || gui_fail "the replaced file is not in the log"
mv "$temp_log" "$logs/"

# No log holds the key.
grep -rlF -e "$key" -e spatny-klic "$logs" "$temp_unix" && gui_fail "a log holds a key"

# --- The Start-menu group replaced by a link to another vendor's folder: that folder
# stays as it was, the installation completes, each shortcut reported as failed.
vendor="$gui_work/Jiný výrobce"
mkdir "$vendor"
printf 'cizí\n' >"$vendor/Nástroj.lnk"
printf 'cizí\n' >"$vendor/readme.txt"
vendor_before=$(cd "$vendor" && ls -l --time-style=full-iso && cat ./*)
rm -rf "$group"
ln -s "$vendor" "$group"
run_setup "$dir" /VERYSILENT /OVERWRITE "/DIR=$target1" "/LOG=$(winepath_of "$logs/linked-group.log")"
[ "$setup_rc" = 0 ] || gui_fail "the run with a linked group ended with $setup_rc: $(cat "$logs/linked-group.log")"
[ "$(cd "$vendor" && ls -l --time-style=full-iso && cat ./*)" = "$vendor_before" ] ||
    gui_fail "the folder behind the link changed: $(ls -la "$vendor")"
[ -L "$group" ] || gui_fail "the link in the group's place is gone"
log=$(tr -d '\r' <"$logs/linked-group.log")
[ "$(grep -c '^[0-9:]* Shortcut failed: ' <<<"$log")" = 4 ] && grep -qF 'Shortcut error: Error in save' <<<"$log" &&
    grep -qF 'Exit code: 0 (installed)' <<<"$log" || gui_fail "the log of the run with a linked group reads:
$log"
rm "$group"

# --- No file named by the environment: the variable that once named the trace file,
# set to a file that is there and to one that is not; both as they were. /DIR with
# forward slashes installs; a relative /DIR is refused with 4.
printf '127.0.0.1 localhost\n' >"$gui_work/hosts"
touch -d '2001-02-03 04:05:06' "$gui_work/hosts"
hosts_before=$(stat -c '%s %Y' "$gui_work/hosts")
for aimed in "$gui_work/hosts" "$gui_work/made-by-setup.txt"; do
    export VARNEL_WIZARD_TRACE
    VARNEL_WIZARD_TRACE=$(winepath_of "$aimed")
    run_setup "$dir" /VERYSILENT "/DIR=C:/Program Files/Varnel" "/LOG=$(winepath_of "$logs/slashes.log")"
    unset VARNEL_WIZARD_TRACE
    [ "$setup_rc" = 0 ] || gui_fail "/DIR with forward slashes ended with $setup_rc: $(cat "$logs/slashes.log")"
done
[ "$(stat -c '%s %Y' "$gui_work/hosts")" = "$hosts_before" ] || gui_fail "the file named by the environment changed"
[ -e "$gui_work/made-by-setup.txt" ] && gui_fail "a file named by the environment was made"
cmp -s "$payload/varnel.exe" "$WINEPREFIX/drive_c/Program Files/Varnel/varnel.exe" ||
    gui_fail "/DIR=C:/Program Files/Varnel did not install there"
grep -qF 'Target folder: C:\Program Files\Varnel\' "$logs/slashes.log" || gui_fail "the target is not spelt with backslashes"
pushd "$gui_work" >/dev/null || exit 1
run_setup "$dir" /VERYSILENT '/DIR=Varnel' "/LOG=$(winepath_of "$logs/relative.log")"
popd >/dev/null || exit 1
expect_failure 4 'the target folder Varnel is not a full path' "$logs/relative.log"
[ -e "$gui_work/Varnel" ] && gui_fail "a relative /DIR was installed into"

# --- /? shows the options and the exit codes, and ends with 0.
gui_start "$dir" /?
box=$(gui_window 'Instalace Varnel HTML Editoru')
gui_expect '^help$'
gui_window_texts 'Instalace Varnel HTML Editoru'
for text in '/VERYSILENT - instalace bez jakéhokoli okna' '5 - archiv je šifrovaný a klíč nebyl zadán nebo je chybný'; do
    grep -qF -- "$text" <<<"$gui_texts" || gui_fail "the help lacks '$text': $gui_texts"
done
gui_shot help
gui_key "$box" Return
gui_wait_exit 0
echo "PASS"
