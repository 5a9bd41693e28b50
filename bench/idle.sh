#!/usr/bin/env bash
# The game screen left alone on a mid-game board in a 412x915 window
# (offscreen), its animations running as for a player: the share of one
# core the app takes, sampled each second for IDLE_SECONDS (10), pinned to
# one core. Prints the median, the spread and the tube repaints per second.
# Then the same for the other animated screens (IDLE_SCREENS, by default
# start, home, stakes and match; empty for the game screen alone).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/common.sh
build="${TOVI_BUILD_DIR:?run through bench/run.sh}"
bench_pick_cpus
for screen in game ${IDLE_SCREENS-start home stakes match}; do
  QT_QPA_PLATFORM=offscreen bench_pin "$BENCH_CLIENT_CPU" "$build/bench/bench_idle" --screen "$screen" \
    --seconds "${IDLE_SECONDS:-10}" --width 412 --height 915 2>/dev/null
done
