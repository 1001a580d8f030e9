#!/usr/bin/env bash
# The folder chooser opened from "Změnit ...": Ok without browsing, a new folder at
# the root of drive C, "Storno" in the name box, Zpět, and that the chooser keeps
# its open folder between showings.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" chooser

W=455 H=312 CW=292 CH=240                    # client areas of wizard and chooser
CHANGE=(389 156) END=(76 284)
NEW=(42 222) BACK=(170 223) OK=(251 223)
caption='Instalace Varnel HTML Editoru 2\.0'

dir=$(gui_app_dir)
gui_install_ini "$dir" --target 'D:\Nikam'
gui_start_to_cesta "$dir"

# Ok without opening any folder: drive C's current folder, its root here.
gui_click "$wizard" $W $H "${CHANGE[@]}"
chooser=$(gui_window 'Adresář')
gui_expect '^show Adresář$'
gui_shot folder-chooser
gui_key "$chooser" Return                    # "Ok" is the default button
gui_expect '^chooser ok Edit1=C:\\$'
gui_window_gone 'Adresář'

# "Nový adresář" at the root: one backslash between drive and name; the new folder
# is opened. Zpět then leaves the field as it was.
gui_click "$wizard" $W $H "${CHANGE[@]}"
chooser=$(gui_window 'Adresář')
gui_click "$chooser" $CW $CH "${NEW[@]}"
name=$(gui_window 'Nový adresář')
gui_expect '^input Nový adresář: Jméno adresáře:$'
gui_shot new-folder-name
gui_type "$name" 'Nova slozka'
gui_key "$name" Return
gui_expect '^input-result ok Nova slozka$'
gui_expect '^folder C:\\Nova slozka$'
[ -d "$WINEPREFIX/drive_c/Nova slozka" ] || gui_fail "the folder was not made under drive C's root"
gui_shot new-folder-open
gui_click "$chooser" $CW $CH "${BACK[@]}"
gui_expect '^chooser cancel Edit1=C:\\$'

# "Storno" in the name box gives the empty name, which names the open folder
# itself: the error box, and nothing changes. The chooser opens where it was left.
gui_click "$wizard" $W $H "${CHANGE[@]}"
chooser=$(gui_window 'Adresář')
gui_click "$chooser" $CW $CH "${NEW[@]}"
name=$(gui_window 'Nový adresář')
gui_key "$name" Escape
gui_expect '^input-result cancel $'
gui_expect '^error Instalace Varnel HTML Editoru: I/O error [0-9]+\.$'
error=$(gui_window 'Instalace Varnel HTML Editoru')
gui_shot new-folder-error
gui_key "$error" Return
gui_window_gone 'Instalace Varnel HTML Editoru'
gui_click "$chooser" $CW $CH "${OK[@]}"
gui_expect_only '^chooser ok Edit1=C:\\Nova slozka$' '^folder '

gui_click "$wizard" $W $H "${END[@]}"
question=$(gui_window 'Dotaz')
gui_key "$question" Return
gui_expect '^terminate$'
gui_wait_exit 2                                 # ended before installing
echo "folder chooser passed"
