#!/usr/bin/env bash
# A full installation through the wizard: the new target folder is confirmed and
# made, every file arrives with its stored date, the Start-menu group holds exactly
# the four shortcuts (read back through the shell's link object), uninstal.log
# starts with the target folder, the success message, the last page. The archive is
# packed as a publisher on an English Windows packs it: archiver.exe under Wine in an
# English locale (code page 1252), the names asked for in code page 1250; the wizard,
# in the Czech locale, installs them under their Czech names.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" install

W=455 H=312
NEXT=(388 284) BACK=(300 284)
caption='Instalace Varnel HTML Editoru 2\.0'

payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
# A file large enough for several blocks, so the gauge moves within one file.
head -c 3000000 /dev/urandom >"$payload/varnel.exe"
# Names with letters that code page 1252 lacks.
czech=('příliš žluťoučký kůň.txt' 'Složka/čeština.txt')
mkdir "$payload/Složka"
echo 'kůň' >"$payload/${czech[0]}"
echo 'čeština' >"$payload/${czech[1]}"
touch -d '2001-02-03 04:05:06' "$payload"/* "$payload/${czech[1]}"
# The product is Czech: names are stored in code page 1250. C.UTF-8 is the English
# locale every system has (Wine reads file names in the locale's encoding).
dir=$(gui_app_dir)
LANG=C.UTF-8 LC_ALL=C.UTF-8 "$varnel_wine" "$gui_build/archiver.exe" pack --code-page 1250 \
    "$(winepath_of "$dir/varnel.arc")" "$(winepath_of "$payload")" --block-size 4K >>"$gui_work/wine.log" 2>&1 ||
    gui_fail "archiver.exe could not pack in the English locale"

target_unix="$gui_work/Nový Varnel"
target=$(winepath_of "$target_unix")
gui_install_ini "$dir" --target "$target"

gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect "^box Dotaz: Adresář ${target//\\/\\\\} neexistuje! Chcete jej vytvořit\?\$"
gui_shot question
gui_key "$(gui_window Dotaz)" Return           # "&Ano"
gui_expect '^answer 6$'
gui_expect '^status Kopiruji se soubory\.\.\.$'
gui_expect '^status Vytváří se zástupce v nabídce START\.\.\.$'
gui_expect '^box Informace: Instalace proběhla uspěšně!$'
gui_shot success
gui_key "$(gui_window Informace)" Return
gui_expect '^page Finish back=0 next=Dokončit$'
gui_shot page-finish

# The files, with their stored dates, the Czech names as they were packed.
for file in varnel.exe ctimne.txt 'Co je nového.html' uninstall.exe "${czech[@]}"; do
    cmp -s "$payload/$file" "$target_unix/$file" || gui_fail "$file differs from the packed one"
    [ "$(stat -c %Y "$target_unix/$file")" = "$(stat -c %Y "$payload/$file")" ] || gui_fail "$file lost its date"
done
# uninstal.log: the target folder with its backslash first, the rest unchanged, CR LF.
expected=$(printf '%s\\\r\n' "$target"; tail -n +2 "$payload/uninstal.log" | iconv -f cp1250 -t utf-8)
actual=$(iconv -f cp1250 -t utf-8 "$target_unix/uninstal.log")
[ "$actual" = "$expected" ] || gui_fail "uninstal.log reads: $actual"
[ "$(grep -c $'\r$' "$target_unix/uninstal.log")" = "$(wc -l <"$target_unix/uninstal.log")" ] ||
    gui_fail "a line of uninstal.log does not end in CR LF"

# The group: exactly the four shortcuts, read back through IShellLinkA.
group=$(find "$WINEPREFIX/drive_c/users" -type d -name 'Varnel HTML Editor' | head -n1)
[ -n "$group" ] || gui_fail "no Start-menu group"
[ "$(ls "$group" | wc -l)" = 4 ] || gui_fail "the group holds: $(ls "$group")"
VARNEL_LNK_DUMP=$(winepath_of "$group") VARNEL_LNK_OUT=$(winepath_of "$gui_work/links.txt") \
    "$varnel_wine" "$gui_build/tests/win_tests.exe" --gtest_filter='ShellLinkDump.*' >>"$gui_work/wine.log" 2>&1 ||
    gui_fail "the shortcuts could not be read"
links=$(iconv -f cp1250 -t utf-8 "$gui_work/links.txt" | sort)
want=$(sort <<EOT
Varnel HTML Editor 2.0.lnk|$target\\varnel.exe|$target\\|Varnel HTML Editor 2.0
Přečti si.lnk|$target\\ctimne.txt|$target\\|Přečti si!
Co je nového v Varnel HTML Editoru.lnk|$target\\Co je nového.html|$target\\|Co je nového v Varnel HTML Editoru
Odinstalovat Varnel HTML Editor.lnk|$target\\uninstall.exe|$target\\|Odinstalovat Varnel HTML Editor
EOT
)
[ "$links" = "$want" ] || gui_fail "the shortcuts read:
$links
expected:
$want"

gui_click "$wizard" $W $H "${NEXT[@]}"           # "Dokončit"
gui_expect '^terminate$'
gui_wait_exit

# Again into the same folder, "Přepsat existující soubory" unticked: the engine asks
# before it overwrites, over the wizard, part way through; Esc in its question stops
# the run silently and leaves the wizard on the copying page.
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
deadline=$((SECONDS + gui_timeout))
question=""
while [ -z "$question" ] && ((SECONDS <= deadline)); do
    question=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -v "^$wizard\$" | tail -n1)
    sleep 0.3
done
[ -n "$question" ] || gui_fail "no overwrite question"
gui_shot overwrite-question
gui_key "$question" Escape
sleep 2
if gui_trace_lines | tail -n +"$((gui_mark + 1))" | grep -qE '^(error|box) '; then
    gui_fail "the stopped run showed: $(gui_trace_lines | tail -n +"$((gui_mark + 1))" | grep -E '^(error|box) ')"
fi
gui_click "$wizard" $W $H "${BACK[@]}"
gui_expect_only '^page Cesta back=1 ' '^(error|box|status) '
gui_shot back-after-stop
echo "PASS"
