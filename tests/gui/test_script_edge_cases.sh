#!/usr/bin/env bash
# The install script through the real wizard: a missing script and one with LF-only
# line ends. (Every other script case is a row of the unit test of the reader.)
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2" script

# Missing script: the error box with the application title, then the wizard with its
# built-in texts.
dir=$(gui_app_dir)
gui_start "$dir"
box=$(gui_window 'Instalace Varnel HTML Editoru')
gui_expect '^error Instalace Varnel HTML Editoru: File not found\.$'
gui_shot missing-script-error
gui_key "$box" Return
wizard=$(gui_window 'Instalace v 2\.0')
gui_expect '^show Instalace v 2\.0$'
gui_shot missing-script-defaults
gui_click "$wizard" 455 312 76 284          # Konec
question=$(gui_window 'Dotaz')
gui_key "$question" Return                  # "&Ano" is the default
gui_expect '^terminate$'
gui_wait_exit 1                             # no script: setup could not start

# LF-only line ends: one long first line, so the first separator check fails; the
# error is reported and the application ends without the wizard becoming usable.
dir=$(gui_app_dir)
gui_install_ini "$dir" --line-end lf
gui_start "$dir"
error=$(gui_window 'Chyba')
gui_expect '^box Chyba: Chyba při čtení ini souboru!$'
gui_shot lf-only-error
gui_key "$error" Return
gui_expect '^terminate$'
gui_wait_exit 1                             # the script is malformed
if gui_trace_lines | grep -q -E '^(show Instalace|page )'; then gui_fail "the wizard was shown"; fi
gui_trace_lines | grep -c '^box Chyba' | grep -qx 1 || gui_fail "expected exactly one script error"
echo "script edge cases passed"
