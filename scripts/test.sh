#!/usr/bin/env bash
# Builds everything and runs every test. Installs missing Debian packages.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="${TOVI_JOBS:-$(nproc)}"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --test-dir build/debug --output-on-failure -j "$jobs" "$@"
