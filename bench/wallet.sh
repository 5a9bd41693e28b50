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
#   history_build_ms   median time from a reply of 500 transactions to the
#                      history screen's frame that shows it, and
#                      ranking_build_ms the ranking screen's for 15 rows
#                      (offscreen); *_full_ms until the list's last card is
#                      made; beside plain_labels_500_ms, 500 bare labels
#   history_per_s      /transactions/history answers per second under wrk
#                      for a player with 10,000 ledger rows, beside
#                      profile_per_s, the cheapest signed-in read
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

# --- beside it: durable commits straight through the sqlite3 shell ------------
# The same shape of transaction as a transfer (two balance updates, a ledger
# movement of two rows), WAL with FULL sync as the service runs it, one
# commit after the other from one process with no HTTP, no token check and
# no JSON: what this disk gives a single writer committing in a loop. It is
# a different workload from the service's (many connections, whose commits
# the service may group), not a bound on it.
sqlite_commits=$(wallet_sqlite_commits 400)

# --- transaction history under wrk -----------------------------------------
# The first player is given 10,000 ledger rows; the service then answers its
# history (the newest 100 entries) beside the cheapest signed-in read on the
# same connections, the player's profile.
history_token=$(sed -E 's/^"([^"]*)".*/\1/' <<<"$wallet_lua_players")
wallet_seed_history wallet1@tovi.test 10000
wallet_service_start
history_per_s=$(wallet_wrk_get /api/v1/transactions/history "$history_token")
profile_per_s=$(wallet_wrk_get /api/v1/users/profile "$history_token")
wallet_service_stop
history_invariant=$(wallet_invariant)

# --- history and ranking screens ------------------------------------------
screens=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_wallet_lists")
history_build=$(sed -n 's/^history_build_ms=//p' <<<"$screens")
history_full=$(sed -n 's/^history_full_ms=//p' <<<"$screens")
ranking_build=$(sed -n 's/^ranking_build_ms=//p' <<<"$screens")
ranking_full=$(sed -n 's/^ranking_full_ms=//p' <<<"$screens")
plain_labels=$(sed -n 's/^plain_labels_500_ms=//p' <<<"$screens")

echo "start_frame_ms=$start_frame sqlite_durable_commits_per_s=$sqlite_commits"
echo "deposit_frame_ms=$deposit_frame transfers_per_s=$transfers invariant=$invariant"
echo "history_build_ms=$history_build ranking_build_ms=$ranking_build history_per_s=$history_per_s"
echo "history_full_ms=$history_full ranking_full_ms=$ranking_full plain_labels_500_ms=$plain_labels"
echo "profile_per_s=$profile_per_s history_invariant=$history_invariant"
