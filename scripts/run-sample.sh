#!/usr/bin/env bash
# Builds the wizard, lays out a sample product folder and starts the wizard under
# Wine (on your display when there is one, else on a virtual display).
#   scripts/run-sample.sh --silent   installs the sample unattended and prints the
#                                    result: files, log, exit code, registration
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset win64 >/dev/null
# Only what the sample needs: the wizard, and the archive tool that packs its archive.
cmake --build --preset win64 -j "$(nproc)" --target setup
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target archiver_tool
exec scripts/sample-wizard.sh "$@"
