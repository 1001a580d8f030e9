#!/usr/bin/env bash
# Moving through the wizard's pages with clicks and keys, the End question, the
# web address and the picture; screenshots of the four pages.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" navigation

W=455 H=312                                  # the wizard's client area
NEXT=(388 284) BACK=(300 284) END=(76 284) LINK=(235 252) PICTURE=(76 140)
caption='Instalace Varnel HTML Editoru 2\.0'

# Run 1: through every page. The target folder exists and there is no archive, so
# the copying page fails; Next then goes on to "Finish" without installing, and
# "Dokončit" ends the application without a question.
dir=$(gui_app_dir)
gui_install_ini "$dir" --target 'C:\'
gui_start "$dir"
wizard=$(gui_window "$caption")
gui_expect "^show $caption\$"
gui_shot page-informace
gui_click "$wizard" $W $H "${BACK[@]}"       # disabled on the first page: nothing
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^page Cesta back=1 next=Další  >>$' '^page '
gui_shot page-cesta
gui_key "$wizard" Return                     # Enter is Next: the copying starts
gui_expect '^error Instalace Varnel HTML Editoru: '
error=$(gui_window 'Instalace Varnel HTML Editoru')
gui_key "$error" Return
gui_window_gone 'Instalace Varnel HTML Editoru'
gui_shot page-kopirka
gui_click "$wizard" $W $H "${NEXT[@]}"
gui_expect_only '^page Finish back=0 next=Dokončit$' '^(page|box) '
gui_shot page-finish
gui_click "$wizard" $W $H "${BACK[@]}"       # disabled on the last page
gui_click "$wizard" $W $H "${NEXT[@]}"       # "Dokončit"
gui_expect_only '^terminate$' '^(page|box|error) '
gui_wait_exit 1                              # the archive was missing

# Run 2: a web address that the shell cannot open, the picture's date, and End
# answered "&Ne" (nothing changes), then "&Ano" (the application ends).
dir=$(gui_app_dir)
gui_install_ini "$dir" --web 'nikde:/neexistuje'
gui_start "$dir"
wizard=$(gui_window "$caption")
gui_expect "^show $caption\$"
gui_click "$wizard" $W $H "${LINK[@]}"
gui_expect '^open nikde:/neexistuje$'
gui_double_click "$wizard" $W $H "${PICTURE[@]}"
gui_expect_only '^box Informace: 09\.04\.1999$' '^(box|error) '
info=$(gui_window 'Informace')
windows=$(xdotool search --onlyvisible --name '.' | wc -l)
[ "$windows" -eq 2 ] || gui_fail "$((windows - 2)) window(s) more than the wizard and its message"
gui_shot picture-date
gui_key "$info" Return
gui_expect '^answer 1$'
gui_key "$wizard" Return
gui_expect '^page Cesta back=1 '
gui_click "$wizard" $W $H "${END[@]}"
question=$(gui_window 'Dotaz')
gui_expect '^box Dotaz: Opravdu chcete ukončit instalaci\?$'
gui_shot end-question
gui_key "$question" Escape                   # Esc answers "&Ne"
gui_expect '^answer 7$'
gui_window_gone 'Dotaz'
gui_click "$wizard" $W $H "${BACK[@]}"       # still on Cesta, still running
gui_expect_only '^page Informace back=0 ' '^(page|terminate)'
gui_click "$wizard" $W $H "${END[@]}"
question=$(gui_window 'Dotaz')
gui_key "$question" alt+a                    # "&Ano"
gui_expect '^answer 6$'
gui_expect '^terminate$'
gui_wait_exit 2                              # ended before installing
echo "navigation passed"
