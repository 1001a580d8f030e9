#!/usr/bin/env bash
# Everything the project tests: native (plain and with sanitizers), the Windows
# build under Wine, and the shipped 32-bit build (built, its imports checked, and
# built again to show that it gives the same bytes).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

jobs=$(nproc)
for preset in native asan win64 win32; do
  echo "=== $preset ($(date +%T)) ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# What we ship is the same whoever builds it: one more build of the two programs, in a
# fresh folder and without ccache, must give the win32 preset's bytes.
echo "=== reproducible ($(date +%T)) ==="
scripts/check-reproducible.sh --preset win32 --against build/win32 "$jobs"
echo "All tests passed ($(date +%T))."
