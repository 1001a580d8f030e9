#!/usr/bin/env bash
# Everything the project tests: native (plain and with sanitizers), the Windows
# build under Wine, and the shipped 32-bit build (built, its imports checked, and
# built again to show that it gives the same bytes).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

jobs=$(nproc)
for preset in native asan win64 win32; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  targets=()
  # The 32-bit build is the one that ships: its tests check the shipped programs
  # (imports, manifests), so its unit test programs, which run in the 64-bit build
  # under Wine, are not built here.
  [ "$preset" = win32 ] && targets=(--target setup archiver_tool sfx_stub busy_window_probe version_importer)
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
  ctest --preset "$preset" -j "$jobs"
done
# What we ship is the same whoever builds it: one more build of the two programs, in a
# fresh folder and without ccache, must give the win32 preset's bytes.
echo "=== reproducible ==="
scripts/check-reproducible.sh --preset win32 --against build/win32 "$jobs"
echo "All tests passed."
