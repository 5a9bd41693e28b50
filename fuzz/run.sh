#!/usr/bin/env bash
# Builds the fuzz targets (CMake preset "fuzz": clang-14, libFuzzer, address
# and undefined-behaviour sanitizers) and runs each for a bounded time.
#   fuzz/run.sh [seconds per target, default 60] [target ...]
# Not part of the default build. Corpora and findings stay under
# build/fuzz/run/<target>/; the seeds under fuzz/corpus/<target>/ are read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${TOVI_JOBS:-4}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_http_response fuzz_client_connection fuzz_service_front)
fi
for target in "${targets[@]}"; do
  work="build/fuzz/run/$target"
  mkdir -p "$work/corpus"
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds=("$PWD/fuzz/corpus/$target")
  (cd "$work" && "../../fuzz/$target" -max_total_time="$seconds" -max_len=4096 -jobs=1 -workers=1 \
    -artifact_prefix="./" corpus "${seeds[@]}")
done
