#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 and libFuzzer (address and
# undefined-behaviour sanitizers) and runs each for a bounded time.
#   fuzz/run.sh [seconds per target, default 60]
# Not part of the default build. Findings land in build/fuzz/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out="build/fuzz"
mkdir -p "$out/bin"

qt_flags=$(pkg-config --cflags Qt6Core)
qt_libs=$(pkg-config --libs Qt6Core)
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -Isrc $qt_flags)

# Each target with the client sources it reads.
declare -A sources=(
  [fuzz_http_response]="src/core/http_response_parser.cpp src/core/gzip_inflater.cpp"
)

for target in "${!sources[@]}"; do
  # shellcheck disable=SC2086
  clang++-14 "${flags[@]}" "fuzz/$target.cpp" ${sources[$target]} -o "$out/bin/$target" \
    $qt_libs -lhttp_parser -lz
  mkdir -p "$out/$target/corpus"
  seeds="$PWD/fuzz/corpus/$target"
  (cd "$out/$target" && "../bin/$target" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="./" corpus "$seeds")
done
