#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in a throw-away prefix, on a virtual
# display, in the Czech locale, and returns the program's exit code.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# VARNEL_WINE_KEEP_DISPLAY=1 uses the caller's DISPLAY instead of a virtual one.
# VARNEL_WINEPREFIX=DIR uses (and keeps) that prefix instead of a throw-away one.
# VARNEL_WINE_OWN_FRAMES=1 lets Wine draw the window frames and title bars itself
# (a throw-away prefix only), as the wizard paints its own title bar.
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
varnel_wine_check || exit 127
varnel_wine_env

if [ -n "${VARNEL_WINEPREFIX:-}" ]; then
  export WINEPREFIX="$VARNEL_WINEPREFIX"
  if [ ! -d "$WINEPREFIX/drive_c" ]; then varnel_wine_init_template; cp -a "$varnel_wine_template" "$WINEPREFIX"; fi
  cleanup() { "$varnel_wineserver" -k >/dev/null 2>&1 || true; }
else
  WINEPREFIX=$(varnel_wine_new_prefix) || exit 1
  export WINEPREFIX
  varnel_wine_fonts "$WINEPREFIX"
  [ "${VARNEL_WINE_OWN_FRAMES:-}" = 1 ] && varnel_wine_own_frames "$WINEPREFIX"
  cleanup() { "$varnel_wineserver" -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"; }
fi
trap cleanup EXIT

wine=$varnel_wine
if [ "${VARNEL_WINE_KEEP_DISPLAY:-}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  "$wine" "$@"
  rc=$?
else
  xvfb-run -a -s "-screen 0 1024x768x24" "$wine" "$@"
  rc=$?
fi
exit $rc
