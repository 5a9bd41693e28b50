#!/usr/bin/env bash
# A 5 MB content patch: read and hash it (the floor), then read, hash, map
# and read one text from it, as the updater does when a patch arrives.
set -euo pipefail
TOVI_TEST_SOURCE_DIR="$PWD" "${TOVI_BUILD_DIR:?}/bench/bench_patch"
