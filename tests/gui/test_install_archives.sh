#!/usr/bin/env bash
# Archives of every kind through the wizard, with the engine's dialogs over it:
#  - split in three segments, the second missing at first: the segment prompt comes
#    in the middle of the large file with the gauge part way (screenshot), the
#    segment is put in place, Enter, the installation completes (last page shot)
#    with no second question;
#  - split over three removable disks in drive A:, one disk at a time: one prompt
#    for each later disk, the disk changed, Enter, the installation completes;
#  - solid and enciphered: the key is asked once, typed, and the run completes, the
#    stream unpacked once (the gauge through its lower half, then 0 to 100 once);
#  - a damaged block in the middle of a file: the continue question, "&No", the run
#    is undone (the notice says so, the target is empty again) and the wizard stays
#    on the copying page; the archive repaired, Back and Next run the installation
#    again to its end.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" install-archives

W=455 H=312
NEXT=(388 284) BACK=(300 284) OVERWRITE=(190 199)
caption='Instalace Varnel HTML Editoru 2\.0'
wizard_caption='Instalace Varnel HTML Editoru 2.0'
archiver=${VARNEL_ARCHIVER:-$gui_source_dir/build/native/archiver}
[ -x "$archiver" ] || { echo "$archiver is not built (the native preset builds it)"; exit 1; }

payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
# Large enough for many blocks and more than one segment; named last, so the small
# files come before it in the archive.
head -c 3000000 /dev/urandom >"$payload/varnel.exe"
touch -d '2001-02-03 04:05:06' "$payload"/*
# The product is Czech: names are stored in code page 1250.

# Every file as packed, and uninstal.log starting with the target folder.
check_installed() {
    local target_unix=$1 file
    for file in varnel.exe ctimne.txt 'Co je nového.html' uninstall.exe; do
        cmp -s "$payload/$file" "$target_unix/$file" || gui_fail "$file differs from the packed one"
    done
    [ "$(head -n1 "$target_unix/uninstal.log")" = "$(winepath_of "$target_unix")"'\'$'\r' ] ||
        gui_fail "uninstal.log was not rewritten"
}

# The last percentage the gauge showed, from the trace.
gauge_value() { gui_trace_lines | sed -n 's/^gauge //p' | tail -n1; }

# Waits for a window of the wizard's process with this caption that is not the one
# already seen (X window ids are not reused soon).
engine_dialog() {
    local caption=$1 seen=${2:-} deadline id
    deadline=$((SECONDS + gui_timeout))
    while ((SECONDS <= deadline)); do
        id=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | tail -n1)
        if [ -n "$id" ] && [ "$id" != "$seen" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    gui_fail "no window '$caption' within ${gui_timeout}s" >&2
}

# Until the run ends, any window of this caption other than the one answered is a
# second question.
no_second_dialog() {
    local caption=$1 answered=$2 what=$3 deadline id
    deadline=$((SECONDS + gui_timeout))
    while ! gui_trace_lines | tail -n +"$((gui_mark + 1))" | grep -q '^box '; do
        id=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | tail -n1)
        [ -n "$id" ] && [ "$id" != "$answered" ] && gui_fail "$what"
        ((SECONDS <= deadline)) || gui_fail "the run did not end after the answer"
        sleep 0.2
    done
}

start_to_copying() {
    local dir=$1
    gui_start_to_cesta "$dir"
    gui_click "$wizard" $W $H "${NEXT[@]}"
    gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
}

finish() {
    gui_expect_only '^box Informace: Instalace proběhla uspěšně!$' '^(box|error|abort)'
    gui_key "$(gui_window Informace)" Return
    gui_expect '^page Finish back=0 next=Dokončit$'
}

end_wizard() {
    gui_click "$wizard" $W $H "${NEXT[@]}"       # "Dokončit"
    gui_expect '^terminate$'
    gui_wait_exit
}

# --- Split, the second segment missing until the prompt asks for it.
dir=$(gui_app_dir)
"$archiver" pack --code-page 1250 "$dir/varnel.arc" "$payload" --block-size 4K --segment-size 1M >/dev/null ||
    gui_fail "packing failed"
[ -f "$dir/varnel-002.mmm" ] && [ -f "$dir/varnel-003.mmm" ] || gui_fail "the archive was not split in three"
mv "$dir/varnel-002.mmm" "$gui_work/"
target_unix="$gui_work/split"
mkdir "$target_unix"
gui_install_ini "$dir" --target "$(winepath_of "$target_unix")"
start_to_copying "$dir"
prompt=$(engine_dialog 'System Message')
gui_window_texts 'System Message'
gui_texts_have "owner|$wizard_caption"
gui_texts_have '100|Locate segment #2 of Archive varnel'
gui_texts_have "101|$(winepath_of "$dir")\\varnel-002.mmm"
gui_texts_have '1|OK'
gui_texts_have '2|Cancel'
percent=$(gauge_value)
[ -n "$percent" ] && ((percent > 0 && percent < 100)) || gui_fail "the gauge shows '$percent' at the segment prompt"
gui_shot copying-part-way
mv "$gui_work/varnel-002.mmm" "$dir/"
gui_key "$prompt" Return
no_second_dialog 'System Message' "$prompt" "the segment was asked for again"
finish
gui_shot page-finish
check_installed "$target_unix"
end_wizard

# --- Split over removable disks, drive A: holding one of them at a time.
disks="$gui_work/disks"
mkdir -p "$disks"/{1,2,3}
"$archiver" pack --code-page 1250 "$disks/1/varnel.arc" "$payload" --block-size 4K --segment-size 1M >/dev/null ||
    gui_fail "packing failed"
mv "$disks/1/varnel-002.mmm" "$disks/2/"
mv "$disks/1/varnel-003.mmm" "$disks/3/"
cp "$gui_exe" "$disks/1/setup.exe"
target_unix="$gui_work/from-disks"
mkdir "$target_unix"
gui_install_ini "$disks/1" --target "$(winepath_of "$target_unix")"
# Wine takes a: for a floppy drive when it finds the drive as it starts (so it starts
# afresh here); the prompt's wording ("Insert disk", not "Locate segment") shows that
# the engine sees it so.
insert_disk() { ln -sfn "$disks/$1" "$WINEPREFIX/dosdevices/a:"; }
insert_disk 1
"$varnel_wineserver" -k
"$varnel_wineserver" -w
"$varnel_wineserver" -p
# Wine's services find the drive as they start; once, under load, the wizard read its
# script while they did and got ERROR_INVALID_NAME. A program that reads from A: comes
# first, and the services stay with the server.
for ((i = 0; i < 50; i++)); do
    "$varnel_wine" cmd /c 'type A:\install.ini' >/dev/null 2>&1 </dev/null && break
    sleep 0.2
done
gui_start_program 'A:\setup.exe'
wizard=$(gui_window "$caption")
gui_expect "^show $caption\$"
gui_key "$wizard" Return
gui_expect '^page Cesta '
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
answered=""
for disk in 2 3; do
    prompt=$(engine_dialog 'System Message' "$answered")
    gui_window_texts 'System Message'
    gui_texts_have "100|Insert disk for segment #$disk in drive A:"
    gui_texts_have '101|A:'
    [ "$disk" = 2 ] && gui_shot insert-disk
    insert_disk "$disk"
    gui_key "$prompt" Return
    answered=$prompt
done
no_second_dialog 'System Message' "$answered" "a disk was asked for again"
finish
check_installed "$target_unix"
end_wizard

# --- Solid and enciphered: the key is asked for once.
dir=$(gui_app_dir)
key='tajny-klic-2000'
printf '%s\n' "$key" >"$gui_work/key.txt"
"$archiver" pack --code-page 1250 "$dir/varnel.arc" "$payload" --solid --key-file "$gui_work/key.txt" >/dev/null ||
    gui_fail "packing failed"
target_unix="$gui_work/solid"
mkdir "$target_unix"
gui_install_ini "$dir" --target "$(winepath_of "$target_unix")"
start_to_copying "$dir"
prompt=$(engine_dialog 'System Message')
gui_window_texts 'System Message'
gui_texts_have "owner|$wizard_caption"
gui_texts_have '100|Enter the decrypt key:'
gui_type "$prompt" "$key"
gui_key "$prompt" Return
no_second_dialog 'System Message' "$prompt" "the key was asked for again"
finish
check_installed "$target_unix"
# Unpacked once: the gauge goes up through the lower half while the stream is
# unpacked, falls once, and goes up to 100 once for the files.
gauge=$(gui_trace_lines | sed -n 's/^gauge //p' | tr '\n' ' ')
python3 - "$gauge" <<'EOF' || gui_fail "the gauge did not run once: $gauge"
import sys
values = [int(v) for v in sys.argv[1].split()]
falls = [i for i in range(1, len(values)) if values[i] < values[i - 1]]
assert len(falls) == 1, falls
assert max(values[: falls[0]]) <= 50 and values.count(100) == 1 and values[-1] == 100
EOF
end_wizard

# --- A damaged block in the middle of varnel.exe.
dir=$(gui_app_dir)
"$archiver" pack --code-page 1250 "$gui_work/good.arc" "$payload" --block-size 4K >/dev/null || gui_fail "packing failed"
cp "$gui_work/good.arc" "$dir/varnel.arc"
gui_damage_block "$dir/varnel.arc" varnel.exe
"$archiver" test "$dir/varnel.arc" >/dev/null 2>&1 && gui_fail "the damage did not take"
target_unix="$gui_work/damaged"
mkdir "$target_unix"
gui_install_ini "$dir" --target "$(winepath_of "$target_unix")"
start_to_copying "$dir"
question=$(engine_dialog 'Confirmation')
gui_window_texts 'Confirmation'
gui_texts_have "owner|$wizard_caption"
for line in '103|Error :' '104|Bad CRC: data stored in the archive is corrupted' '106|File :' '105|varnel.exe' \
    '108|Do you want to continue ?' '6|&Yes' '102|Yes to &All' '2|&No'; do
    gui_texts_have "$line"
done
percent=$(gauge_value)
[ -n "$percent" ] && ((percent > 0 && percent < 100)) || gui_fail "the gauge shows '$percent' at the damaged block"
gui_shot continue-question
gui_key "$question" alt+n
gui_expect_only '^abort$' '^(box|error|page|status) '
gui_window_gone 'Confirmation'
gui_expect_only '^box Informace: Instalace nebyla dokončena\. ' '^(box|error|page|status) '
[ -z "$(ls -A "$target_unix")" ] || gui_fail "the stopped run left: $(ls -A "$target_unix")"
gui_key "$(gui_window Informace)" Return
gui_shot stopped
# Repaired in place (a copy over the damaged file), then again from the folder page.
cp "$gui_work/good.arc" "$dir/varnel.arc"
gui_click "$wizard" $W $H "${BACK[@]}"
gui_expect_only '^page Cesta back=1 ' '^(box|error|status) '
gui_click "$wizard" $W $H "${OVERWRITE[@]}"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
finish
check_installed "$target_unix"
end_wizard
echo "PASS"
