#!/usr/bin/env bash
# Lays out a sample product in sample/ (the wizard, its install script, the files it
# installs and, when the archive tool is built, their archive) and starts the wizard
# under Wine: on your display when there is a working one, else on a virtual display,
# where it takes a screenshot, closes the wizard and ends.
# With --silent it installs the sample unattended instead and prints the installed
# files, the run log, the exit code and the entry in the list of installed programs.
set -uo pipefail
cd "$(dirname "$0")/.."

# Other builds can stand in for the default ones.
exe=${VARNEL_SAMPLE_SETUP:-build/win64/setup.exe}
archiver=${VARNEL_SAMPLE_ARCHIVER:-build/native/archiver}
[ -f "$exe" ] || { echo "$exe is not built (cmake --preset win64 && cmake --build --preset win64)"; exit 1; }

rm -rf sample
mkdir -p sample
cp "$exe" sample/setup.exe
python3 scripts/make_sample.py install-ini sample/install.ini
python3 scripts/make_sample.py payload sample/payload
if [ -x "$archiver" ]; then
  # Archives hold names in the code page of the Windows that installs them: Czech.
  "$archiver" pack sample/varnel.arc sample/payload --code-page 1250 || exit 1
  echo "sample/varnel.arc packed from sample/payload"
else
  echo "$archiver is not built yet: sample/ has no archive (sample/varnel.arc)"
fi

if [ "${1:-}" = --silent ]; then
  . scripts/wine-env.sh
  varnel_wine_check || exit 1
  varnel_wine_env
  WINEPREFIX=$(varnel_wine_new_prefix) || exit 1
  export WINEPREFIX
  trap '"$varnel_wineserver" -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
  windows_path() { echo "Z:${1//\//\\}"; }
  target="$PWD/sample/Varnel Čeština"
  echo "Installing unattended: setup.exe /VERYSILENT /DIR=\"$(windows_path "$target")\" /LOG=\"$(windows_path "$PWD/sample/setup.log")\""
  xvfb-run -a -s "-screen 0 1024x768x24" "$varnel_wine" sample/setup.exe /VERYSILENT \
    "/DIR=$(windows_path "$target")" "/LOG=$(windows_path "$PWD/sample/setup.log")" >/dev/null 2>&1
  rc=$?
  echo "--- installed files ($target)"
  [ -d "$target" ] && (cd "$target" && find . -type f -printf '%TY-%Tm-%Td %TH:%TM  %10s  %P\n' | sort -k4)
  echo "--- run log (sample/setup.log)"
  [ -f sample/setup.log ] && sed '1s/^\xEF\xBB\xBF//' sample/setup.log | tr -d '\r'
  echo "--- exit code: $rc"
  echo "--- list of installed programs"
  for hive in HKCU HKLM; do
    "$varnel_wine" reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnel HTML Editor" 2>/dev/null |
      iconv -f cp852 -t utf-8 | tr -d '\r' | grep -v '^reg: ' | grep .
  done
  exit $rc
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Starting the wizard on $DISPLAY"
  VARNEL_WINE_KEEP_DISPLAY=1 VARNEL_WINE_OWN_FRAMES=1 exec scripts/wine-run.sh sample/setup.exe
fi

# No display: a virtual one of our own, a screenshot once the wizard shows, then
# everything is closed again.
. scripts/wine-env.sh
varnel_wine_check || exit 1
varnel_wine_env
work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-sample.XXXXXX")
xvfb_pid=""
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && { "$varnel_wineserver" -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"; }
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
WINEPREFIX=$(varnel_wine_new_prefix) || exit 1
export WINEPREFIX
varnel_wine_fonts "$WINEPREFIX"
varnel_wine_own_frames "$WINEPREFIX"

echo "No display: starting the wizard on the virtual display $DISPLAY"
"$varnel_wine" sample/setup.exe >"$work/wine.log" 2>&1 &
wizard=""
for _ in $(seq 300); do
  wizard=$(xdotool search --onlyvisible --name '^Instalace Varnel HTML Editoru 2\.0$' 2>/dev/null | head -n1)
  [ -n "$wizard" ] && break
  sleep 0.2
done
if [ -z "$wizard" ]; then
  echo "The wizard did not show within a minute; Wine said:"
  tail -n 20 "$work/wine.log"
  exit 1
fi
sleep 1
import -window root sample/screenshot.png
echo "Screenshot of the wizard: sample/screenshot.png"
exit 0
