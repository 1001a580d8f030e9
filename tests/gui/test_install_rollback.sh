#!/usr/bin/env bash
# An installation completes whole or leaves the machine as it was. Over an earlier
# installation (older files, a read-only one, uninstal.log, and its Start-menu group
# with shortcuts, an extra file, a read-only one and a sub-folder), each compared
# with a snapshot of names, contents, dates and permissions:
#  - a damaged block in the archive's last file, unattended (/SILENT /OVERWRITE):
#    exit code 3, the snapshot matches, the log tells of the rollback;
#  - the same in the wizard, the continue question answered "&No": the Czech notice
#    that nothing was changed, the snapshot matches, the wizard stays on "Kopirka";
#  - the wizard killed half way through the copy (while it copies, its window
#    paints, stays alive and a click on "Konec" does nothing): the next start asks,
#    rolls the run back and says so, and the snapshot matches;
#  - a drive too small (a tmpfs mapped to a Wine drive letter, when this machine
#    lets us mount one): refused before anything is written, with both figures, in
#    the wizard and unattended (exit code 4);
#  - a target so deep that some files' paths would be longer than Windows allows:
#    refused before anything is written, unattended (exit code 4, the path in the
#    log) and in the wizard (the Czech message, back to "Cesta");
#  - a successful run, watched from outside while it copies, keeps its window
#    disabled, answering and its gauge moving, and leaves no backup, staging
#    folder or journal anywhere.
# "Alive" is judged by a probe (tests/probe) as Windows judges a window that does
# not respond.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" install-rollback

W=455 H=312
NEXT=(388 284) BACK=(300 284) END=(76 284) OVERWRITE=(190 199)
# The gauge on "Kopirka", in the window's client coordinates: left, top, size.
GAUGE=(153 242 280 16)
caption='Instalace Varnel HTML Editoru 2\.0'
archiver=${VARNEL_ARCHIVER:-$gui_source_dir/build/native/archiver}
[ -x "$archiver" ] || { echo "$archiver is not built (the native preset builds it)"; exit 1; }
probe="$gui_build/tests/busy_window_probe.exe"
[ -f "$probe" ] || { echo "$probe is not built"; exit 1; }

payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
mkdir "$payload/docs"
printf 'N\xe1pov\xecda k editoru\r\n' >"$payload/docs/napoveda.txt"
# Many blocks, so that a copy takes long enough to be cut short; the archive keeps
# the order of the names, and "zz" comes last.
for i in $(seq -w 1 40); do head -c 400000 /dev/urandom >"$payload/data$i.bin"; done
head -c 300000 /dev/urandom >"$payload/zz-posledni.bin"
touch -d '2001-02-03 04:05:06' "$payload"/* "$payload"/docs/*
good="$gui_work/good.arc"
"$archiver" pack --code-page 1250 "$good" "$payload" --block-size 16K >/dev/null || gui_fail "packing failed"
damaged="$gui_work/damaged.arc"
# Inverts the first data byte of the last block of the named file (one segment).
damage() {
python3 - "$1" "$2" <<'EOF' || gui_fail "$1 could not be damaged"
import struct, sys
path, wanted = sys.argv[1], sys.argv[2].encode("cp1250")
data = bytearray(open(path, "rb").read())
pos = 273 + struct.unpack_from("<i", data, 269)[0]
while pos < len(data):
    length = struct.unpack_from("<i", data, pos)[0]
    name = bytes(data[pos + 4:pos + 4 + length])
    pos += 45 + length
    end = pos + struct.unpack_from("<i", data, pos - 4)[0]
    blocks = []
    while pos < end:
        blocks.append(pos + 8)
        pos += 8 + abs(struct.unpack_from("<i", data, pos)[0])
    if name.endswith(wanted):
        data[blocks[-1]] ^= 0xFF
        open(path, "wb").write(data)
        sys.exit(0)
sys.exit("no entry named %s" % wanted)
EOF
}
cp "$good" "$damaged"
damage "$damaged" zz-posledni.bin
"$archiver" test "$damaged" >/dev/null 2>&1 && gui_fail "the damage did not take"

# The earlier installation and its Start-menu group.
target_unix="$gui_work/Varnel starší"
target=$(winepath_of "$target_unix")
mkdir -p "$target_unix/docs"
for file in ctimne.txt docs/napoveda.txt uninstal.log varnel.exe data03.bin; do
    printf 'C:\\Star\xfd Varnel\\\r\nz minula %s\r\n' "$file" >"$target_unix/$file"
    touch -d '1999-04-09 10:00:00' "$target_unix/$file"
done
chmod a-w "$target_unix/ctimne.txt"
echo 'vlastní poznámka' >"$target_unix/moje.txt"
group=$(gui_start_menu_group) || gui_fail "no Programs folder in the registry"
mkdir -p "$group/Starší verze"
echo 'stará poznámka' >"$group/Starší verze/poznamka.txt"
echo 'starý zástupce' >"$group/Varnel HTML Editor 2.0.lnk"
echo 'starý zástupce 2' >"$group/Přečti si.lnk"
echo 'něco navíc' >"$group/navic.txt"
echo 'jen ke čtení' >"$group/zamceno.txt"
chmod a-w "$group/zamceno.txt"
touch -d '1999-04-09 11:00:00' "$group"/*.lnk "$group"/*.txt

# Names, kinds, the read-only mark (the write permission, as Wine keeps it; the
# execute bits are Wine's own, given by the name), the other DOS attributes Wine
# keeps, modification times to the 100 ns Windows counts in, sizes and contents of
# both folders.
snapshot() {
    python3 - "$target_unix" "$group" <<'EOF'
import hashlib, os, sys
for top in sys.argv[1:]:
    for folder, dirs, files in sorted(os.walk(top)):
        for name in sorted(dirs + files) + ["."]:
            path = os.path.normpath(os.path.join(folder, name))
            st = os.lstat(path)
            try:
                dos = os.getxattr(path, "user.DOSATTRIB", follow_symlinks=False).hex()
            except OSError:
                dos = "-"
            line = [os.path.relpath(path, top), "d" if os.path.isdir(path) else "f", oct(st.st_mode & 0o222), dos,
                    str(st.st_mtime_ns // 100), str(st.st_size)]
            if os.path.isfile(path):
                line.append(hashlib.sha1(open(path, "rb").read()).hexdigest())
            print(" ".join(line))
EOF
}
before=$(snapshot)
journal_files() { find "$WINEPREFIX/drive_c" -name 'setup.journal*' 2>/dev/null; }
check_unchanged() {
    local after
    after=$(snapshot)
    [ "$after" = "$before" ] || gui_fail "$1: the machine is not as it was:
$(diff <(echo "$before") <(echo "$after"))"
    [ -z "$(journal_files)" ] || gui_fail "$1: a journal is left: $(journal_files)"
}

dir=$(gui_app_dir)
gui_install_ini "$dir" --target "$target"

# The probe (tests/probe) watches the wizard's window from outside until it goes:
# while the gauge moves, the window must stay disabled and answer the message by
# which Windows tells a window that does not respond (WM_NULL, SMTO_ABORTIFHUNG)
# within a second.
probe_start() {
    "$varnel_wine" "$probe" 'Instalace Varnel HTML Editoru 2.0' "${GAUGE[@]}" 1000 >"$gui_work/probe.txt" 2>&1 &
    probe_pid=$!
}
probe_check() {
    local what=$1 rc
    wait "$probe_pid"
    rc=$?
    tr -d '\r' <"$gui_work/probe.txt" >"$gui_artifacts/$gui_name-busy-window-$what.txt"
    echo "$what: $(grep -v '^sample' "$gui_artifacts/$gui_name-busy-window-$what.txt")"
    [ "$rc" = 0 ] || gui_fail "the window was not alive while copying ($what):
$(cat "$gui_artifacts/$gui_name-busy-window-$what.txt")"
}

# Waits for the wizard to end with the given exit code.
wait_exit_code() {
    local want=$1 deadline=$((SECONDS + 60)) rc
    while ((SECONDS <= deadline)); do
        if ! kill -0 "$gui_wine_pid" 2>/dev/null; then
            wait "$gui_wine_pid"
            rc=$?
            gui_wine_pid=""
            [ "$rc" = "$want" ] || gui_fail "the wizard ended with exit code $rc, not $want"
            return 0
        fi
        sleep 0.2
    done
    gui_fail "the wizard did not end within 60s"
}

# Runs setup.exe unattended with the given options and waits for its exit code.
run_silent() {
    gui_traced "$dir/setup.exe" "$@"
}

# --- Unattended, a damaged block late in the archive.
cp "$damaged" "$dir/varnel.arc"
run_silent /SILENT /OVERWRITE "/LOG=$(winepath_of "$gui_work/damaged.log")"
rc=$?
[ "$rc" = 3 ] || gui_fail "the damaged unattended run ended with $rc, not 3"
check_unchanged "unattended, damaged block"
log=$(iconv -f utf-8 -t utf-8 "$gui_work/damaged.log") || gui_fail "no log"
grep -q 'Failed: .*zz-posledni\.bin' <<<"$log" || gui_fail "the log does not name the failed file:
$log"
grep -q 'Rolled back: every change of the installation was undone' <<<"$log" || gui_fail "no rollback in the log:
$log"
grep -q 'Exit code: 3' <<<"$log" || gui_fail "the log does not end with exit code 3"

# --- The wizard, the same archive, "&No" to the continue question.
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${OVERWRITE[@]}"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
question=$(gui_window Confirmation 60)
gui_key "$question" alt+n
gui_expect_only '^box Informace: Instalace nebyla dokončena\. Všechny její změny byly vráceny, na počítači nebylo nic změněno\.$' \
    '^(box|error|page) '
gui_shot rolled-back
check_unchanged "wizard, damaged block answered No"
gui_key "$(gui_window Informace)" Return
gui_click "$wizard" $W $H "${BACK[@]}"
gui_expect_only '^page Cesta back=1 ' '^(page|box|error) '
gui_click "$wizard" $W $H "${END[@]}"
gui_expect '^box Dotaz: Opravdu chcete ukončit instalaci\?$'
gui_key "$(gui_window Dotaz)" Return
# The last run failed while copying.
wait_exit_code 3

# --- Killed half way, in the wizard, once an earlier file is set aside.
# While it copies, the window paints (screenshot), stays alive (the probe) and takes
# no input: a click on "Konec" brings no question. Two hundred small files right
# after data03.bin (the first file that replaces one) make the copy long enough to
# be watched; the successful run below is watched over them too. However fast the
# copy, a damaged block in data30.bin holds it at the engine's question, long after
# data03.bin was set aside, and there it is killed.
mkdir "$payload/data03_drobne"
for i in $(seq -w 1 200); do head -c 2000 /dev/urandom >"$payload/data03_drobne/d$i.bin"; done
slow="$gui_work/slow.arc"
"$archiver" pack --code-page 1250 "$slow" "$payload" --block-size 16K >/dev/null || gui_fail "packing failed"
halted="$gui_work/halted.arc"
cp "$slow" "$halted"
damage "$halted" data30.bin
placed_files() {
    local journal count=""
    journal=$(journal_files | head -n1)
    [ -n "$journal" ] && count=$(grep -cP '^(placed|written)\t' "$journal" 2>/dev/null)
    echo "${count:-0}"
}
cp "$halted" "$dir/varnel.arc"
probe_start
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${OVERWRITE[@]}"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
gui_click "$wizard" $W $H "${END[@]}"
import -window root "$gui_artifacts/$gui_name-copying.png"
gui_window Confirmation 60 >/dev/null
(($(placed_files) >= 200)) || gui_fail "only $(placed_files) files were placed before data30.bin"
compgen -G "$target_unix/data03.bin.~vhe*.bak" >/dev/null || gui_fail "data03.bin was not set aside before data30.bin"
gui_click "$wizard" $W $H "${END[@]}"
sleep 0.5
kill -KILL "$gui_wine_pid"
wait "$gui_wine_pid" 2>/dev/null
gui_wine_pid=""
probe_check wizard
gui_trace_lines | grep -q '^box ' && gui_fail "the window took input while copying: $(gui_trace_lines | grep '^box ')"
sleep 1
gui_start "$dir"
# Nothing is undone before the user agrees: the question names the target and the
# number of changes.
gui_expect '^box Dotaz: Předchozí instalace do složky .*Varnel starší nebyla dokončena\. Vrátit zpět změny, které stihla provést \(počet: [1-9][0-9]*\)\?$'
gui_shot recovery-question
gui_key "$(gui_window Dotaz)" Return
gui_expect '^box Informace: Předchozí instalace nebyla dokončena\. Změny, které stihla provést, byly vráceny\.$'
check_unchanged "killed run, next start"
gui_key "$(gui_window Informace)" Return
wizard=$(gui_window "$caption")
gui_expect "^show $caption\$"
gui_click "$wizard" $W $H "${END[@]}"
gui_expect '^box Dotaz: Opravdu chcete ukončit instalaci\?$'
gui_key "$(gui_window Dotaz)" Return
wait_exit_code 2

# --- A drive too small: a tmpfs of 1 MB as drive T:.
small="$gui_work/small"
mkdir "$small"
if mount -t tmpfs -o size=1m tmpfs "$small" 2>/dev/null || sudo -n mount -t tmpfs -o size=1m tmpfs "$small" 2>/dev/null; then
    trap 'umount "$small" 2>/dev/null || sudo -n umount "$small" 2>/dev/null; gui_cleanup' EXIT
    ln -s "$small" "$WINEPREFIX/dosdevices/t:"
    run_silent /VERYSILENT "/DIR=T:\\Varnel" "/LOG=$(winepath_of "$gui_work/small.log")"
    rc=$?
    [ "$rc" = 4 ] || gui_fail "the unattended run on a small drive ended with $rc, not 4"
    [ -z "$(ls -A "$small")" ] || gui_fail "something was written to the small drive: $(ls -A "$small")"
    grep -qE 'not enough room on the drive of T:\\Varnel\\: the installation needs [0-9]+,[0-9] MB .* [0-9]+,[0-9] MB \([0-9]+ bytes\) are free' \
        "$gui_work/small.log" || gui_fail "the log lacks the figures: $(cat "$gui_work/small.log")"
    grep -q 'Exit code: 4' "$gui_work/small.log" || gui_fail "the log does not end with exit code 4"
    # The wizard: the folder page comes back after the message.
    gui_install_ini "$dir" --target 'T:\Varnel'
    gui_start_to_cesta "$dir"
    gui_click "$wizard" $W $H "${NEXT[@]}"
    gui_expect '^box Dotaz: Adresář T:\\Varnel neexistuje! Chcete jej vytvořit\?$'
    gui_key "$(gui_window Dotaz)" Return
    gui_expect_only '^box Chyba: Na disku není dost místa pro instalaci do T:\\Varnel\\\.' '^(box|error) '
    gui_expect_only '^Instalace potřebuje [0-9]+,[0-9] MB, volných je [0-9]+,[0-9] MB\.$' '^(box|error) '
    gui_shot small-drive
    gui_key "$(gui_window Chyba)" Return
    gui_expect_only '^page Cesta back=1 ' '^(box|error|status) '
    [ -z "$(ls -A "$small")" ] || gui_fail "the wizard left something on the small drive: $(ls -A "$small")"
    gui_click "$wizard" $W $H "${END[@]}"
    gui_expect '^box Dotaz: Opravdu chcete ukončit instalaci\?$'
    gui_key "$(gui_window Dotaz)" Return
    # The last run was refused for the target.
    wait_exit_code 4
    gui_install_ini "$dir" --target "$target"
else
    echo "SKIP (small drive): this machine does not let us mount a tmpfs"
fi

# --- A target so deep that some of the archive's files, with the installation's
# temporary names beside them, would pass the longest path Windows allows (the
# staging folder and the backup name add 19 to 21 characters, as the process id
# goes): refused before anything is written. A target of 225 characters leaves
# room for varnel.exe, not for "Co je nového.html" or docs\napoveda.txt.
# Prints the Unix path of a folder under $1 whose Windows path, with its final
# backslash, is $2 characters long.
deep_folder() {
    python3 - "$1" "$2" <<'EOF'
import sys
unix, length = sys.argv[1], int(sys.argv[2])
windows = "Z:" + unix.replace("/", "\\") + "\\"
level = 0
while len(windows) < length:
    left = length - len(windows)
    name = ("slozka-%02d-" % level).ljust(40 if left > 50 else left - 1, "x")
    unix += "/" + name
    windows += name + "\\"
    level += 1
assert len(windows) == length, windows
print(unix)
EOF
}
too_deep_unix=$(deep_folder "$gui_work/hluboko" 225) || gui_fail "no deep folder name"
too_deep="$(winepath_of "$too_deep_unix")\\"
((${#too_deep} == 225)) || gui_fail "the deep target is ${#too_deep} characters long, not 225"
run_silent /SILENT /OVERWRITE "/DIR=$too_deep" "/LOG=$(winepath_of "$gui_work/deep.log")"
rc=$?
[ "$rc" = 4 ] || gui_fail "the unattended run into a too deep folder ended with $rc, not 4: $(cat "$gui_work/deep.log")"
[ ! -e "$gui_work/hluboko" ] || gui_fail "the unattended run into a too deep folder made folders"
check_unchanged "unattended, too deep a target"
deep_log=$(iconv -f cp1250 -t utf-8 "$gui_work/deep.log")
grep -qF "the path $too_deep" <<<"$deep_log" || gui_fail "the log does not name the path: $deep_log"
grep -qE 'would be longer than the system allows \(2[6-9][0-9] characters with the installation.s temporary names, at most 259\)' \
    <<<"$deep_log" || gui_fail "the log does not give the figures: $deep_log"
grep -q 'Exit code: 4' <<<"$deep_log" || gui_fail "the log does not end with exit code 4"
# The wizard, into such a folder that exists (so no question comes first): the Czech
# message, back to "Cesta", the folder as empty as it was.
mkdir -p "$too_deep_unix"
gui_install_ini "$dir" --target "$too_deep"
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${OVERWRITE[@]}"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^box Chyba: Cesta k souboru .* by byla delší, než systém dovoluje\. Zvolte kratší cílovou cestu\.$' \
    '^(box|error) '
gui_trace_lines | grep -qF "box Chyba: Cesta k souboru $too_deep" || gui_fail "the message does not name a path in the target"
gui_shot too-deep
gui_key "$(gui_window Chyba)" Return
gui_expect_only '^page Cesta back=1 ' '^(box|error|status) '
[ -z "$(ls -A "$too_deep_unix")" ] || gui_fail "the wizard wrote into the too deep folder: $(ls -A "$too_deep_unix")"
check_unchanged "wizard, too deep a target"
gui_click "$wizard" $W $H "${END[@]}"
gui_expect '^box Dotaz: Opravdu chcete ukončit instalaci\?$'
gui_key "$(gui_window Dotaz)" Return
wait_exit_code 4
gui_install_ini "$dir" --target "$target"

# --- A successful run, unattended with the window shown, watched by the probe over
# the whole copy. Then nothing of the machinery stays.
cp "$slow" "$dir/varnel.arc"
probe_start
run_silent /SILENT /OVERWRITE "/LOG=$(winepath_of "$gui_work/good.log")" &
gui_wine_pid=$!
deadline=$((SECONDS + 60))
while (($(placed_files) < 100)) && kill -0 "$gui_wine_pid" 2>/dev/null && ((SECONDS <= deadline)); do sleep 0.05; done
import -window root "$gui_artifacts/$gui_name-copying-watched.png"
wait "$gui_wine_pid"
rc=$?
gui_wine_pid=""
[ "$rc" = 0 ] || gui_fail "the good unattended run ended with $rc: $(cat "$gui_work/good.log")"
probe_check unattended
for file in varnel.exe ctimne.txt docs/napoveda.txt data03.bin zz-posledni.bin; do
    cmp -s "$payload/$file" "$target_unix/$file" || gui_fail "$file was not installed"
done
[ -f "$target_unix/moje.txt" ] || gui_fail "a file of the user's went"
leftovers=$(find "$target_unix" "$group" "$WINEPREFIX/drive_c" -name '*~vhe*' 2>/dev/null; journal_files)
[ -z "$leftovers" ] || gui_fail "the successful run left: $leftovers"
echo "PASS"
