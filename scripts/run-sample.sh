#!/usr/bin/env bash
# Builds the wizard, lays out a sample product folder and starts the wizard under
# Wine (on your display when there is one, else on a virtual display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)"
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)"
if [ ! -f build/win64/setup.exe ]; then
  echo "The wizard (setup.exe) is not built yet: everything else was built."
  exit 0
fi
exec scripts/sample-wizard.sh
