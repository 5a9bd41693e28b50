#!/usr/bin/env bash
# Builds the project with the address and undefined-behaviour sanitizers
# (the asan preset, into build/asan) and runs every test under them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="${TOVI_JOBS:-$(nproc)}"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs" "$@"
