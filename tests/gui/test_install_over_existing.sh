#!/usr/bin/env bash
# An installation over what an earlier one left. First run, "Přepsat existující
# soubory" unticked: the engine's overwrite question comes over the wizard for every
# file of the archive that exists in the target and for no other; the Start-menu
# group loses its extra files but keeps a read-only one and its sub-folder, and an
# empty product name gives the main shortcut the name ".lnk" and no description.
# Second run, overwriting ticked: no question at all, every file replaced.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" install-over-existing

W=455 H=312
NEXT=(388 284) OVERWRITE=(190 199)
caption='Instalace Varnel HTML Editoru 2\.0'
archiver=${VARNEL_ARCHIVER:-$gui_source_dir/build/native/archiver}
[ -x "$archiver" ] || { echo "$archiver is not built (the native preset builds it)"; exit 1; }

payload="$gui_work/payload"
python3 "$gui_source_dir/scripts/make_sample.py" payload "$payload"
mkdir "$payload/docs"
printf 'N\xe1pov\xecda k editoru\r\n' >"$payload/docs/napoveda.txt"
touch -d '2001-02-03 04:05:06' "$payload"/* "$payload"/docs/*
# The product is Czech: names are stored in code page 1250.
dir=$(gui_app_dir)
"$archiver" pack --code-page 1250 "$dir/varnel.arc" "$payload" >/dev/null || gui_fail "packing failed"

# What an earlier installation left: three of the archive's files, older and different.
target_unix="$gui_work/Varnel"
target=$(winepath_of "$target_unix")
mkdir -p "$target_unix/docs"
for file in ctimne.txt docs/napoveda.txt uninstal.log; do
    printf 'C:\\Star\xfd Varnel\\\r\nz minula\r\n' >"$target_unix/$file"
    touch -d '1999-04-09 10:00:00' "$target_unix/$file"
done
existing='ctimne.txt
docs\napoveda.txt
uninstal.log'

# And its Start-menu group, where the wizard reads it: the "Programs" value of the
# user's Shell Folders key.
group=$(gui_start_menu_group) || gui_fail "no Programs folder in the registry"
mkdir -p "$group/Starší verze"
echo 'stará poznámka' >"$group/Starší verze/poznamka.txt"
echo 'starý zástupce' >"$group/Varnel HTML Editor 1.0.lnk"
echo 'něco navíc' >"$group/navic.txt"
echo 'jen ke čtení' >"$group/zamceno.txt"
chmod a-w "$group/zamceno.txt"

# The engine's overwrite questions until the success message: each is read from
# inside Wine (the entry's name), answered "&Yes" with Enter, and counted.
answer_overwrite_questions() {
    local deadline=$((SECONDS + 3 * gui_timeout)) last="" id name line
    asked=""
    while ((SECONDS <= deadline)); do
        id=$(xdotool search --onlyvisible --name '^Confirm File Overwrite$' 2>/dev/null | tail -n1)
        if [ -n "$id" ] && [ "$id" != "$last" ]; then
            gui_window_texts 'Confirm File Overwrite'
            gui_texts_have "owner|Instalace Varnel HTML Editoru 2.0"
            for line in '103|Replace File :' '106|With File :' '6|&Yes' '102|Yes to &All' '101|&No' '2|Cancel'; do
                gui_texts_have "$line"
            done
            name=$(sed -n 's/^107|//p' <<<"$gui_texts")
            # The file on disk, its path shortened when long.
            [[ "$(sed -n 's/^104|//p' <<<"$gui_texts")" == *"\\$name" ]] ||
                gui_fail "the question names another file on disk: $gui_texts"
            asked+=$name$'\n'
            gui_key "$id" Return
            last=$id
        elif gui_trace_lines | tail -n +"$((gui_mark + 1))" | grep -q '^box '; then
            return 0
        fi
        sleep 0.2
    done
    gui_fail "the run did not end within $((3 * gui_timeout))s"
}

# First run: the product name empty, overwriting unticked.
gui_install_ini "$dir" --target "$target" --product ''
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
answer_overwrite_questions
[ "$(sort <<<"${asked%$'\n'}")" = "$existing" ] || gui_fail "the overwrite question came for:
$asked
expected exactly for:
$existing"
gui_expect_only '^box Informace: Instalace proběhla uspěšně!$' '^(box|error|abort)'
gui_key "$(gui_window Informace)" Return
gui_expect '^page Finish back=0 next=Dokončit$'
gui_shot no-product-finish

for file in varnel.exe ctimne.txt 'Co je nového.html' uninstall.exe docs/napoveda.txt; do
    cmp -s "$payload/$file" "$target_unix/$file" || gui_fail "$file was not replaced"
done
[ "$(head -n1 "$target_unix/uninstal.log")" = "$target"'\'$'\r' ] || gui_fail "uninstal.log was not rewritten"

# The group: the read-only file and the sub-folder stay, the other files are gone,
# and the four shortcuts are there, the main one named by the empty product name.
actual=$(cd "$group" && ls -A | sort)
want=$(sort <<EOT
.lnk
Co je nového v Varnel HTML Editoru.lnk
Odinstalovat Varnel HTML Editor.lnk
Přečti si.lnk
Starší verze
zamceno.txt
EOT
)
[ "$actual" = "$want" ] || gui_fail "the group holds:
$actual
expected:
$want"
[ -f "$group/Starší verze/poznamka.txt" ] || gui_fail "the sub-folder lost its file"
VARNEL_LNK_DUMP=$(winepath_of "$group") VARNEL_LNK_OUT=$(winepath_of "$gui_work/links.txt") \
    "$varnel_wine" "$gui_build/tests/win_tests.exe" --gtest_filter='ShellLinkDump.*' >>"$gui_work/wine.log" 2>&1 ||
    gui_fail "the shortcuts could not be read"
grep -qxF ".lnk|$target\\varnel.exe|$target\\|" <(iconv -f cp1250 -t utf-8 "$gui_work/links.txt") ||
    gui_fail "the main shortcut reads: $(iconv -f cp1250 -t utf-8 "$gui_work/links.txt" | grep '^\.lnk|')"

gui_click "$wizard" $W $H "${NEXT[@]}"           # "Dokončit"
gui_expect '^terminate$'
gui_wait_exit

# Second run, overwriting ticked, every file in the target changed since: no question
# comes (one would hold the run until answered), every file is replaced.
for file in varnel.exe ctimne.txt 'Co je nového.html' uninstall.exe docs/napoveda.txt uninstal.log; do
    echo 'upraveno' >"$target_unix/$file"
done
gui_install_ini "$dir" --target "$target"
gui_start_to_cesta "$dir"
gui_click "$wizard" $W $H "${OVERWRITE[@]}"
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^status Kopiruji se soubory\.\.\.$' '^box '
gui_expect_only '^box Informace: Instalace proběhla uspěšně!$' '^(box|error|abort)'
xdotool search --onlyvisible --name '^Confirm File Overwrite$' >/dev/null 2>&1 && gui_fail "an overwrite question came"
gui_key "$(gui_window Informace)" Return
gui_expect '^page Finish back=0 next=Dokončit$'
for file in varnel.exe ctimne.txt 'Co je nového.html' uninstall.exe docs/napoveda.txt; do
    cmp -s "$payload/$file" "$target_unix/$file" || gui_fail "$file was not overwritten"
    [ "$(stat -c %Y "$target_unix/$file")" = "$(stat -c %Y "$payload/$file")" ] || gui_fail "$file lost its date"
done
actual=$(cd "$group" && ls -A | sort)
want=$(sort <<EOT
Varnel HTML Editor 2.0.lnk
Co je nového v Varnel HTML Editoru.lnk
Odinstalovat Varnel HTML Editor.lnk
Přečti si.lnk
Starší verze
zamceno.txt
EOT
)
[ "$actual" = "$want" ] || gui_fail "after the second run the group holds:
$actual"
gui_click "$wizard" $W $H "${NEXT[@]}"           # "Dokončit"
gui_expect '^terminate$'
gui_wait_exit
echo "PASS"
