#!/usr/bin/env bash
# Builds setup.exe and archiver.exe of the shipped 32-bit build in a fresh build
# folder without ccache (a cache would only prove that it returns what it stored) and
# compares them byte for byte with another build of the same source: the win32
# preset's own (--against build/win32, what CI has just built), else a second fresh
# build.
#   scripts/check-reproducible.sh [--preset PRESET] [--against BUILD_DIR] [JOBS]
# (PRESET release-win32 by default; give the preset BUILD_DIR was made with.)
set -euo pipefail
cd "$(dirname "$0")/.."
against=""
preset=release-win32
while [ "${1:-}" = --against ] || [ "${1:-}" = --preset ]; do
    case $1 in
        --against) against=${2:?build folder} ;;
        --preset) preset=${2:?preset} ;;
    esac
    shift 2
done
jobs=${1:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build() {
    CCACHE_DISABLE=1 env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER \
        cmake --preset "$preset" -B "$1" >/dev/null
    CCACHE_DISABLE=1 cmake --build "$1" -j "$jobs" --target setup archiver_tool >"$1.log" 2>&1 ||
        { tail -n 30 "$1.log"; exit 1; }
}
if [ -z "$against" ]; then
    against=$work/first
    build "$against"
fi
build "$work/second"
status=0
for exe in setup.exe archiver.exe; do
    if cmp "$against/$exe" "$work/second/$exe"; then
        echo "$(sha256sum <"$against/$exe" | cut -d' ' -f1)  $exe: the same in both builds"
    else
        status=1
    fi
done
exit $status
