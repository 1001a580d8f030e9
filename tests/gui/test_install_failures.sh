#!/usr/bin/env bash
# Installation runs that stop: a target folder whose parent is missing and an empty
# target field (back on the folder page each time), then in the same wizard a typed
# target with the shortcuts unticked and an archive without uninstal.log (the
# "Cannot open file" error, no success message, then the notice that nothing was
# changed: the extracted files are gone again; the wizard stays on the page); last,
# in a second wizard, an archive whose uninstal.log is empty (the list index error
# after the shortcuts, and again everything undone, the Start-menu group too).
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" install-failures

W=455 H=312
NEXT=(388 284) BACK=(300 284) END=(76 284) EDIT=(290 130) SHORTCUTS=(190 224)
caption='Instalace Varnel HTML Editoru 2\.0'
archiver=${VARNEL_ARCHIVER:-$gui_source_dir/build/native/archiver}
[ -x "$archiver" ] || { echo "$archiver is not built (the native preset builds it)"; exit 1; }

payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
rm "$payload/uninstal.log" "$payload/Co je nového.html"
dir=$(gui_app_dir)
"$archiver" pack --code-page 1250 "$dir/varnel.arc" "$payload" >/dev/null || gui_fail "packing failed"

orphan=$(winepath_of "$gui_work/missing/Varnel")
gui_install_ini "$dir" --target "$orphan"
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect "^box Dotaz: Adresář ${orphan//\\/\\\\} neexistuje! Chcete jej vytvořit\?\$"
gui_key "$(gui_window Dotaz)" Return           # "&Ano"
gui_expect_only "^box Chyba: Adresář ${orphan//\\/\\\\} nelze vytvořit!\$" '^status '
gui_key "$(gui_window Chyba)" Return
gui_expect_only '^page Cesta back=1 ' '^status '
[ -e "$gui_work/missing" ] && gui_fail "the missing parent was made"

# An empty field: the same question and error with nothing between the words, and
# no backslash is added to the field, as the run never started.
gui_click "$wizard" $W $H "${EDIT[@]}"
gui_key "$wizard" End shift+Home BackSpace
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^box Dotaz: Adresář  neexistuje! Chcete jej vytvořit\?$' '^(status|box) '
gui_key "$(gui_window Dotaz)" Return           # "&Ano"
gui_expect_only '^box Chyba: Adresář  nelze vytvořit!$' '^status '
gui_key "$(gui_window Chyba)" Return
gui_expect_only '^page Cesta back=1 ' '^status '
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^box Dotaz: Adresář  neexistuje! Chcete jej vytvořit\?$' '^(status|box) '
gui_key "$(gui_window Dotaz)" Tab Return       # "&Ne"
gui_expect_only '^page Cesta back=1 ' '^(status|box) '

# A folder that exists: no question. Shortcuts unticked.
target_unix="$gui_work/cil"
mkdir "$target_unix"
target=$(winepath_of "$target_unix")
gui_click "$wizard" $W $H "${EDIT[@]}"
gui_key "$wizard" End shift+Home BackSpace
gui_type "$wizard" "$target"
gui_click "$wizard" $W $H "${SHORTCUTS[@]}"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
gui_expect_only "^error Instalace Varnel HTML Editoru: Cannot open file ${target//\\/\\\\}\\\\uninstal\.log\.?\$" \
    '^(status|box|shortcut) '
gui_shot missing-log
gui_key "$(gui_window 'Instalace Varnel HTML Editoru')" Return
gui_window_gone 'Instalace Varnel HTML Editoru'
gui_expect_only '^box Informace: Instalace nebyla dokončena\. ' '^(box|error|page|status) '
gui_key "$(gui_window Informace)" Return
[ -z "$(ls -A "$target_unix")" ] || gui_fail "the stopped run left: $(ls -A "$target_unix")"
[ -z "$(find "$WINEPREFIX/drive_c/users" -name 'Varnel HTML Editor')" ] || gui_fail "a Start-menu group was made"
# Still on the copying page: Back leads to the folder page, which keeps the typed
# folder with its backslash added.
gui_click "$wizard" $W $H "${BACK[@]}"
gui_expect_only '^page Cesta back=1 ' '^(page|box|error) '
gui_click "$wizard" $W $H "${END[@]}"
gui_expect '^box Dotaz: Opravdu chcete ukončit instalaci\?$'
gui_key "$(gui_window Dotaz)" Return           # "&Ano"
gui_expect '^terminate$'
gui_wait_exit 3                                 # the failed copying run

# An empty uninstal.log: everything is extracted and the shortcuts are made, then its
# first line cannot be replaced: no success message, and all of it is undone.
payload="$gui_work/payload-empty-log"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
rm "$payload/Co je nového.html"
: >"$payload/uninstal.log"
dir=$(gui_app_dir)
"$archiver" pack --code-page 1250 "$dir/varnel.arc" "$payload" >/dev/null || gui_fail "packing failed"
target_unix="$gui_work/cil-empty-log"
mkdir "$target_unix"
target=$(winepath_of "$target_unix")
gui_install_ini "$dir" --target "$target"
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
gui_expect_only '^status Vytváří se zástupce v nabídce START\.\.\.$' '^(box|error) '
gui_expect_only '^error Instalace Varnel HTML Editoru: List index out of bounds \(0\)\.$' '^(box|error) '
gui_shot empty-log
gui_key "$(gui_window 'Instalace Varnel HTML Editoru')" Return
gui_window_gone 'Instalace Varnel HTML Editoru'
gui_expect_only '^box Informace: Instalace nebyla dokončena\. ' '^(box|error|page|status) '
gui_key "$(gui_window Informace)" Return
[ -z "$(ls -A "$target_unix")" ] || gui_fail "the stopped run left: $(ls -A "$target_unix")"
[ -z "$(find "$WINEPREFIX/drive_c/users" -name 'Varnel HTML Editor')" ] || gui_fail "the Start-menu group stayed"
gui_click "$wizard" $W $H "${BACK[@]}"
gui_expect_only '^page Cesta back=1 ' '^(page|box|error) '
echo "PASS"
