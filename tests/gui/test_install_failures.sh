#!/usr/bin/env bash
# Installation runs that stop: a target folder whose parent is missing (back on the
# folder page), then in the same wizard a typed target with the shortcuts unticked
# and an archive without uninstal.log (files extracted, no Start-menu entry, the
# "Cannot open file" error and no success message, the wizard stays on the page).
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" install-failures

W=455 H=312
NEXT=(388 284) BACK=(300 284) EDIT=(290 130) SHORTCUTS=(190 224)
caption='Instalace Varnel HTML Editoru 2\.0'
archiver=${VARNEL_ARCHIVER:-$gui_source_dir/build/native/archiver}
[ -x "$archiver" ] || { echo "$archiver is not built (the native preset builds it)"; exit 1; }

payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
rm "$payload/uninstal.log" "$payload/Co je nového.html"
dir=$(gui_app_dir)
"$archiver" pack "$dir/varnel.arc" "$payload" >/dev/null || gui_fail "packing failed"

orphan=$(winepath_of "$gui_work/missing/Varnel")
gui_install_ini "$dir" --target "$orphan"
gui_start "$dir"
wizard=$(gui_window "$caption")
gui_expect "^show $caption\$"
gui_key "$wizard" Return
gui_expect '^page Cesta '
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect "^box Dotaz: Adresář ${orphan//\\/\\\\} neexistuje! Chcete jej vytvořit\?\$"
gui_key "$(gui_window Dotaz)" Return           # "&Ano"
gui_expect_only "^box Chyba: Adresář ${orphan//\\/\\\\} nelze vytvořit!\$" '^status '
gui_key "$(gui_window Chyba)" Return
gui_expect_only '^page Cesta back=1 ' '^status '
[ -e "$gui_work/missing" ] && gui_fail "the missing parent was made"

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
for file in varnel.exe ctimne.txt uninstall.exe; do
    cmp -s "$payload/$file" "$target_unix/$file" || gui_fail "$file was not extracted"
done
[ -z "$(find "$WINEPREFIX/drive_c/users" -name 'Varnel HTML Editor')" ] || gui_fail "a Start-menu group was made"
# Still on the copying page: Back leads to the folder page, which keeps the typed
# folder with its backslash added.
gui_click "$wizard" $W $H "${BACK[@]}"
gui_expect_only '^page Cesta back=1 ' '^(page|box|error) '
echo "PASS"
