#!/usr/bin/env bash
# Builds setup.exe and archiver.exe of the shipped 32-bit preset twice, in two fresh
# build folders, the second time without ccache (a cache would only prove that it
# returns what it stored), and compares them byte for byte.
#   scripts/check-reproducible.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for build in first second; do
    if [ "$build" = second ]; then
        export CCACHE_DISABLE=1
        unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
    fi
    cmake --preset release-win32 -B "$work/$build" >/dev/null
    cmake --build "$work/$build" -j "$jobs" --target setup archiver_tool >"$work/$build.log" 2>&1 ||
        { tail -n 30 "$work/$build.log"; exit 1; }
done
status=0
for exe in setup.exe archiver.exe; do
    if cmp "$work/first/$exe" "$work/second/$exe"; then
        echo "$(sha256sum <"$work/first/$exe" | cut -d' ' -f1)  $exe: the same in both builds"
    else
        status=1
    fi
done
exit $status
