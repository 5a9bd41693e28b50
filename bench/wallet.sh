#!/usr/bin/env bash
# The wallet's figures, one key=value line per part, so that a part is
# added by adding its lines:
#   deposit_frame_ms   median frame of the deposit screen's decoration,
#                      beside start_frame_ms, the start screen's (same run)
#   transfers_per_s    withdrawable-to-playable transfers the service
#                      answers per second under wrk, each one a ledger
#                      movement synced to disk before its answer
#   invariant          the service's ledger checked after the load: every
#                      movement balances, every cached balance equals its
#                      rows, no balance below zero, nothing lost or made
set -euo pipefail
build="${TOVI_BUILD_DIR:?run through bench/run.sh}"
here="$(dirname "$0")"

# --- deposit screen frame -------------------------------------------------
frames=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_wallet_frames")
start_frame=$(sed -n 's/^start_frame_ms=//p' <<<"$frames")
deposit_frame=$(sed -n 's/^deposit_frame_ms=//p' <<<"$frames")

# --- transfers under wrk --------------------------------------------------
# shellcheck source=bench/wallet_service.sh
source "$here/wallet_service.sh"
wallet_service_start
wallet_players 8 1000000
transfers=$(wallet_wrk /api/v1/deposits/transfer '{"amount":0.01}')
wallet_service_stop
invariant=$(wallet_invariant)

# --- baseline: what durable commits cost on this disk ------------------------
# The same shape of transaction as a transfer (two balance updates, a ledger
# movement of two rows) straight through the sqlite3 shell, WAL with FULL
# sync as the service runs it, one commit after the other: the ceiling any
# transfer that is on disk before its answer can reach here.
sqlite_commits=$(wallet_sqlite_commits 400)

echo "start_frame_ms=$start_frame sqlite_durable_commits_per_s=$sqlite_commits"
echo "deposit_frame_ms=$deposit_frame transfers_per_s=$transfers invariant=$invariant"
