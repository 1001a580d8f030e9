#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in a throw-away prefix, on a virtual
# display, in the Czech locale, and returns the program's exit code.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# VARNEL_WINE_KEEP_DISPLAY=1 uses the caller's DISPLAY instead of a virtual one.
# VARNEL_WINEPREFIX=DIR uses (and keeps) that prefix instead of a throw-away one.
set -uo pipefail

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine-run: $wine not found (run scripts/bootstrap.sh)" >&2; exit 127; }

export LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

# A prefix is initialised once per user and copied for every run: the copy is thrown
# away, the template saves the ten seconds of wineboot.
template="${TMPDIR:-/tmp}/varnel-wine-template-$(id -u)"
init_template() {
  local lock="$template.lock"
  exec 9>"$lock"
  flock 9
  if [ ! -f "$template/.ready" ]; then
    rm -rf "$template"
    WINEPREFIX="$template" "$wine" wineboot -i >/dev/null 2>&1
    WINEPREFIX="$template" /usr/lib/wine/wineserver -w
    touch "$template/.ready"
  fi
  flock -u 9
}

if [ -n "${VARNEL_WINEPREFIX:-}" ]; then
  export WINEPREFIX="$VARNEL_WINEPREFIX"
  if [ ! -d "$WINEPREFIX/drive_c" ]; then init_template; cp -a "$template" "$WINEPREFIX"; fi
  cleanup() { /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; }
else
  init_template
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/varnel-wine.XXXXXX")
  export WINEPREFIX
  cp -a "$template/." "$WINEPREFIX/"
  cleanup() { /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"; }
fi
trap cleanup EXIT

run() { "$wine" "$@"; }

if [ "${VARNEL_WINE_KEEP_DISPLAY:-}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  run "$@"
  rc=$?
else
  xvfb-run -a -s "-screen 0 1024x768x24" "$wine" "$@"
  rc=$?
fi
exit $rc
