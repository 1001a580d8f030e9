#!/usr/bin/env bash
# The installation's journal as someone else leaves it for the real setup.exe, which
# runs elevated (as every program does under Wine), each run compared with a
# snapshot of a folder outside every target:
#  - a journal in the run's trusted place naming, record kind by record kind, a path
#    outside its target: nothing outside changes, the journal is refused, named in
#    the log and set aside, and the run itself installs (exit code 0);
#  - a journal whose record below its target names a file that is no longer the one
#    the run made: that file stays and is named;
#  - a journal in the user's profile: an elevated run leaves it alone and names it;
#  - a journal whose name is a link to a file outside: that file stays as it was,
#    and the run installs without a journal and says so;
#  - the journal's folder replaced by a link to a folder outside: nothing there is
#    read or changed, and the run installs without a journal and says so;
#  - the machine's application data folder named with letters outside the ANSI code
#    page: the run installs without a journal and says so, unattended in the log and
#    in the wizard (into a folder typed right below the drive's root) in a notice;
#  - targets right below the drive's root, C:\VarnelNew and C:\Apps\Varnel with Apps
#    missing: installed, exit code 0.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" install-journal

archiver=${VARNEL_ARCHIVER:-$gui_source_dir/build/native/archiver}
[ -x "$archiver" ] || { echo "$archiver is not built (the native preset builds it)"; exit 1; }
logs="$gui_work/logs"
mkdir -p "$logs"

payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
dir=$(gui_app_dir)
gui_install_ini "$dir"
"$archiver" pack --code-page 1250 "$dir/varnel.arc" "$payload" >/dev/null || gui_fail "packing failed"

drive="$WINEPREFIX/drive_c"
trusted="$drive/ProgramData/Varnel HTML Editor Setup"
journal="$trusted/setup.journal"
user=$(ls "$drive/users" | grep -vx Public | head -n1)
profile_journal="$drive/users/$user/AppData/Local/Varnel HTML Editor Setup/setup.journal"
outside="$drive/Outside"
tag=vhe5A
mkdir -p "$outside/Vendor" "$outside/Empty" "$outside/~$tag.tmp"
printf '127.0.0.1 localhost\r\n' >"$outside/hosts"
printf 'planted\r\n' >"$outside/hosts.~$tag.bak"
printf 'planted copy\r\n' >"$outside/hosts.~$tag.old"
printf 'another vendor\r\n' >"$outside/Vendor/tool.dll"
printf 'kept\r\n' >"$outside/~$tag.tmp/keep.txt"
touch -d '1999-04-09 10:00:00' "$outside"/* "$outside"/*/*

snapshot() {
    (cd "$outside" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec sha1sum {} + | sort)
}
before=$(snapshot)
check_outside() {
    [ "$(snapshot)" = "$before" ] || gui_fail "$1: the folder outside changed:
$(diff <(echo "$before") <(snapshot))"
}

# Runs setup.exe unattended into the folder, the log named after the case.
run_setup() {
    local name=$1 target=$2
    log="$logs/$name.log"
    "$varnel_wine" "$dir/setup.exe" /VERYSILENT /NOICONS "/DIR=$target" "/LOG=$(winepath_of "$log")" \
        >>"$gui_work/wine.log" 2>&1
    setup_rc=$?
    [ "$setup_rc" = 0 ] || gui_fail "$name: exit code $setup_rc:
$(cat "$log")"
}
log_has() {
    grep -qF -- "$2" "$log" || gui_fail "$1: the log does not name '$2':
$(cat "$log")"
}

# An installation to come back to.
run_setup first 'C:\Varnel'
[ -f "$drive/Varnel/varnel.exe" ] || gui_fail "nothing installed"
[ -e "$journal" ] && gui_fail "the journal stayed after a successful run"
log_has first 'Journal flushes: '

win_outside='C:\Outside'
header="varnel-setup-journal	2	$tag	C:\\Varnel\\	"
id='00000001-0000000000000001-5-5'
while IFS='|' read -r kind record; do
    [ -n "$kind" ] || continue
    printf '%s\r\n%s\r\n' "$header" "$record" >"$journal"
    run_setup "$kind" 'C:\Varnel'
    check_outside "$kind"
    log_has "$kind" 'cannot be trusted'
    log_has "$kind" "$win_outside"
    [ -e "$journal.damaged" ] || gui_fail "$kind: the journal was not set aside"
    rm -f "$journal.damaged"
done <<CASES
placed|placed	$win_outside\\hosts	$id
written|written	$win_outside\\Vendor\\tool.dll
aside|aside	$win_outside\\hosts	$win_outside\\hosts.~$tag.bak	$id
copy|copy	$win_outside\\hosts	$win_outside\\hosts.~$tag.old	$id
staging|staging	$win_outside\\~$tag.tmp
folder|folder	$win_outside\\Empty
times|times	$win_outside\\Vendor	5
CASES

# A record below the target, of a file that is not the run's.
cp "$drive/Varnel/varnel.exe" "$gui_work/varnel.exe"
printf '%s\r\nplaced\tC:\\Varnel\\varnel.exe\t%s\r\n' "$header" "$id" >"$journal"
run_setup not-the-runs-file 'C:\Varnel'
cmp -s "$drive/Varnel/varnel.exe" "$gui_work/varnel.exe" || gui_fail "a file that was not the run's was removed"
log_has not-the-runs-file 'C:\Varnel\varnel.exe: changed since it was installed; left as it is'

# A journal in the user's profile: what a program without elevation could write.
mkdir -p "$(dirname "$profile_journal")"
printf '%s\r\nfolder\tC:\\Varnel\\docs\r\n' "$header" >"$profile_journal"
run_setup profile 'C:\Varnel'
check_outside profile
log_has profile "in the user's profile; left alone"
[ -f "$profile_journal" ] || gui_fail "the profile's journal was touched"

# The journal's name a link to a file outside.
printf 'not a journal\r\n' >"$outside/Vendor/notes.txt"
before=$(snapshot)
ln -s "$outside/Vendor/notes.txt" "$journal"
run_setup link 'C:\Varnel'
check_outside link
log_has link 'its name leads to another file (a link); left alone'
log_has link 'No installation journal'
rm -f "$journal" "$journal.damaged"

# The journal's folder a link to a folder outside, with a journal in it.
printf '%s\r\nplaced\tC:\\Varnel\\varnel.exe\t%s\r\n' "$header" "$id" >"$outside/Vendor/setup.journal"
before=$(snapshot)
rm -rf "$trusted"
ln -s "$outside/Vendor" "$trusted"
run_setup folder-link 'C:\VarnelLinked'
check_outside folder-link
log_has folder-link "a link on the journal's way"
log_has folder-link 'No installation journal'
[ -f "$drive/VarnelLinked/varnel.exe" ] || gui_fail "folder-link: nothing installed"
rm "$trusted"

# The machine's application data folder named with letters the ANSI code page lacks:
# no journal can be had, and the run installs and says so.
shell_folders='HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
mkdir -p "$drive/ProgramData/日本"
"$varnel_wine" reg add "$shell_folders" /v 'Common AppData' /t REG_EXPAND_SZ /d 'C:\ProgramData\日本' /f \
    >>"$gui_work/wine.log" 2>&1 || gui_fail "the shell folder could not be set"
run_setup unspellable 'C:\VarnelUnspellable'
log_has unspellable "No installation journal (the path of the application data folder cannot be written in the system's code page)"
[ -f "$drive/VarnelUnspellable/varnel.exe" ] || gui_fail "unspellable: nothing installed"
# The same through the window, into a folder typed right below the drive's root: the
# notice that the run cannot be undone (the run's record begins before the folder is
# made), the folder question, then the copy.
caption='Instalace Varnel HTML Editoru 2\.0'
W=455 H=312
NEXT=(388 284) EDIT=(290 130)
gui_start "$dir"
# The journal in the profile, still there, is named and left alone first.
gui_expect '^box Chyba: Předchozí instalace nebyla dokončena a její záznam je poškozený; její změny nebyly vráceny:'
gui_expect "in the user's profile; left alone"
gui_key "$(gui_window Chyba)" Return
wizard=$(gui_window "$caption")
gui_expect "^show $caption\$"
gui_key "$wizard" Return
gui_expect '^page Cesta '
gui_click "$wizard" $W $H "${EDIT[@]}"
gui_key "$wizard" End shift+Home BackSpace
gui_type "$wizard" 'C:\VarnelTyped'
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^box Informace: Průběh instalace nelze zaznamenat, a proto ji nebude možné vrátit zpět, pokud bude přerušena\. Instalace bude pokračovat\.$' \
    '^(status|box|error) '
gui_shot no-journal
gui_key "$(gui_window Informace)" Return
gui_expect_only '^box Dotaz: Adresář C:\\VarnelTyped neexistuje! Chcete jej vytvořit\?$' '^(status|box|error) '
gui_key "$(gui_window Dotaz)" Return           # "&Ano"
gui_expect_only '^box Informace: Instalace proběhla uspěšně!$' '^(box|error) '
gui_key "$(gui_window Informace)" Return
gui_expect '^page Finish back=0 next=Dokončit$'
[ -f "$drive/VarnelTyped/varnel.exe" ] || gui_fail "nothing installed into the typed C:\\VarnelTyped"
gui_key "$wizard" Return                       # "Dokončit"
gui_wait_exit 0
"$varnel_wine" reg delete "$shell_folders" /v 'Common AppData' /f >>"$gui_work/wine.log" 2>&1

# Right below the drive's root.
run_setup root 'C:\VarnelNew'
[ -f "$drive/VarnelNew/varnel.exe" ] || gui_fail "nothing installed into C:\\VarnelNew"
run_setup root-two-levels 'C:\Apps\Varnel'
[ -f "$drive/Apps/Varnel/varnel.exe" ] || gui_fail "nothing installed into C:\\Apps\\Varnel"
[ -e "$journal" ] && gui_fail "a journal stayed"
echo "PASS ($gui_name)"
