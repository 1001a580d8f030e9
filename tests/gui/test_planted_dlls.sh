#!/usr/bin/env bash
# DLLs planted beside our programs, as a drive-by download lands them in the downloads
# folder next to an installer: canary DLLs with the names of system DLLs that Windows
# looks for in the program's own folder first, each leaving "<name>.dll.loaded" when the
# program takes it, and Wine told to prefer such native DLLs (which stands in for
# Windows' search order). Wine's own DLLs take some of them as their imports
# ("<name>.dll.dependency", see tests/fixtures/canary/canary.c), which Windows' own
# DLLs never do: those say nothing about our programs and are only listed.
#  - A program that imports version.dll statically takes the canary: the test can fail.
#  - A whole installation through the wizard, the folder chooser (a new folder) and the
#    shortcuts included: no canary is loaded.
#  - A second installation whose Start-menu group cannot be made: while the shortcut
#    step's error box is up, clicks on Back and Next change nothing, and there is one
#    installation run only.
#  - archiver.exe extracting a self-extracting archive: no canary is loaded.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" planted-dlls

W=455 H=312 CW=292 CH=240                    # client areas of wizard and chooser
NEXT=(388 284) BACK=(300 284) CHANGE=(389 156) NEW=(42 222) OK=(251 223)
caption='Instalace Varnel HTML Editoru 2\.0'
archiver=${VARNEL_ARCHIVER:-$gui_source_dir/build/native/archiver}
[ -x "$archiver" ] || { echo "$archiver is not built (the native preset builds it)"; exit 1; }
canaries="$gui_build/canaries"
ls "$canaries"/*.dll >/dev/null 2>&1 || { echo "no canary DLLs in $canaries"; exit 1; }
names=$(cd "$canaries" && ls *.dll | sed 's/\.dll$//' | paste -sd,)
# No debugger either, should a program fail: it would wait for someone forever.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=;$names=n,b"

plant() { cp "$canaries"/*.dll "$1/"; }
# A taken canary refuses to load, so a program that took one at start-up never shows:
# every failure names the canaries taken anywhere.
eval "plain_$(declare -f gui_fail)"
gui_fail() {
    local taken
    taken=$(cd "$gui_work" && find . -path ./fixture -prune -o -name '*.loaded' -print | sort | paste -sd' ')
    [ -z "$taken" ] || echo "planted DLLs taken: $taken"
    plain_gui_fail "$@"
}
# Fails when the program took a canary of the folder.
no_marker() {
    local loaded dependencies
    loaded=$(cd "$1" && ls *.loaded 2>/dev/null | paste -sd' ')
    [ -z "$loaded" ] || gui_fail "$2 loaded a planted DLL: $loaded"
    dependencies=$(cd "$1" && ls *.dependency 2>/dev/null | sed 's/\.dependency$//' | paste -sd' ')
    [ -z "$dependencies" ] || echo "$2: Wine's own DLLs took $dependencies"
}

# The fixture that imports version.dll: the canary is taken before its main runs.
fixture="$gui_work/fixture"
mkdir "$fixture"
plant "$fixture"
cp "$canaries/version_importer.exe" "$fixture/"
"$varnel_wine" "$fixture/version_importer.exe" >>"$gui_work/wine.log" 2>&1
# The marker's name has the case of the import ("VERSION.dll").
ls "$fixture" | grep -qix 'version\.dll\.loaded' || gui_fail "the fixture did not load the planted version.dll: the test cannot see a planted DLL"

# A whole installation: the target is a new folder made in the chooser.
payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
dir=$(gui_app_dir)
plant "$dir"
"$archiver" pack --code-page 1250 "$dir/varnel.arc" "$payload" >/dev/null || gui_fail "packing failed"
gui_install_ini "$dir" --target 'D:\Nikam'
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${CHANGE[@]}"
chooser=$(gui_window 'Adresář')
gui_expect '^show Adresář$'
gui_click "$chooser" $CW $CH "${NEW[@]}"
name=$(gui_window 'Nový adresář')
gui_type "$name" 'Varnel'
gui_key "$name" Return
gui_expect '^folder C:\\Varnel$'
gui_click "$chooser" $CW $CH "${OK[@]}"
gui_expect '^chooser ok Edit1=C:\\Varnel$'
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
gui_expect '^status Vytváří se zástupce v nabídce START\.\.\.$'
gui_expect_only '^box Informace: Instalace proběhla uspěšně!$' '^(box|error) '
gui_key "$(gui_window Informace)" Return
gui_expect '^page Finish back=0 next=Dokončit$'
gui_click "$wizard" $W $H "${NEXT[@]}"           # "Dokončit"
gui_expect '^terminate$'
gui_wait_exit
cmp -s "$payload/varnel.exe" "$WINEPREFIX/drive_c/Varnel/varnel.exe" || gui_fail "the installation did not arrive"
group=$(gui_start_menu_group) || gui_fail "no Programs folder in the registry"
[ "$(ls "$group" | wc -l)" = 4 ] || gui_fail "the group holds: $(ls "$group")"
no_marker "$dir" "the wizard"

# The group's name taken by a file: every shortcut fails to save. With the first
# error box up, Back and Next are clicked; nothing may come of either.
rm -rf "$group"
echo 'not a folder' >"$group"
target_unix="$gui_work/cil"
mkdir "$target_unix"
gui_install_ini "$dir" --target "$(winepath_of "$target_unix")"
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
gui_expect_only '^box !! Error !!: Error in save$' '^(box|error) '
box=$(gui_window '!! Error !!')
gui_click "$wizard" $W $H "${BACK[@]}"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_click "$wizard" $W $H "${BACK[@]}"
sleep 1
gui_shot error-box-clicked
reached=$(gui_trace_lines | tail -n +"$((gui_mark + 1))" | grep -E '^(page|status|gauge|box) ' | head -n3)
[ -z "$reached" ] || gui_fail "the clicks under the error box reached the wizard: $reached"
gui_key "$box" Return
for i in 2 3 4; do
    gui_expect_only '^box !! Error !!: Error in save$' '^(page|status|box|error) '
    gui_key "$(gui_window '!! Error !!')" Return
done
gui_expect_only '^box Informace: Instalace proběhla uspěšně!$' '^(page|status|box|error) '
gui_key "$(gui_window Informace)" Return
gui_expect_only '^page Finish back=0 next=Dokončit$' '^(page|status|box|error) '
runs=$(gui_trace_lines | grep -c '^status Kopiruji se soubory')
[ "$runs" = 1 ] || gui_fail "$runs installation runs"
gui_click "$wizard" $W $H "${NEXT[@]}"           # "Dokončit"
gui_expect '^terminate$'
gui_wait_exit
cmp -s "$payload/varnel.exe" "$target_unix/varnel.exe" || gui_fail "the second installation did not arrive"
no_marker "$dir" "the wizard"

# archiver.exe on a self-extracting archive, which it reads the version strings of.
tool="$gui_work/tool"
mkdir "$tool"
plant "$tool"
cp "$gui_build/archiver.exe" "$tool/"
"$archiver" pack --sfx "$gui_build/sfx_stub.exe" "$tool/varnel-sfx.exe" "$payload" >/dev/null ||
    gui_fail "packing the self-extracting archive failed"
"$varnel_wine" "$tool/archiver.exe" extract "$(winepath_of "$tool/varnel-sfx.exe")" \
    -o "$(winepath_of "$gui_work/sfx-out")" >>"$gui_work/wine.log" 2>&1 || gui_fail "archiver.exe failed"
cmp -s "$payload/varnel.exe" "$gui_work/sfx-out/varnel.exe" || gui_fail "archiver.exe did not extract the archive"
no_marker "$tool" "archiver.exe"
echo "PASS"
