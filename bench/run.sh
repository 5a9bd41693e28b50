#!/usr/bin/env bash
# bench/run.sh NAME runs one benchmark (bench/NAME.sh); bench/run.sh runs all.
# Benchmarks build the Release preset and print their figures; none of them
# fails on a slow machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="${TOVI_JOBS:-$(nproc)}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" >/dev/null
export TOVI_BUILD_DIR="$PWD/build/release"

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for f in bench/*.sh; do
    n=$(basename "$f" .sh)
    [ "$n" = run ] && continue
    names+=("$n")
  done
fi

for n in "${names[@]}"; do
  if [ ! -f "bench/$n.sh" ]; then
    echo "no benchmark named $n" >&2
    exit 2
  fi
  echo "=== $n ==="
  bash "bench/$n.sh"
done
