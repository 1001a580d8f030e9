#!/usr/bin/env bash
# Everything the project tests: native (plain and with sanitizers), the Windows
# build under Wine, and the shipped 32-bit build (built and its imports checked).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

jobs=$(nproc)
for preset in native asan win64 win32; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "All tests passed."
