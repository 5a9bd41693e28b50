#!/usr/bin/env bash
# tovi-devserver's head-to-head room on loopback, beside its ball-sort
# moves, on one service in one run:
#   - the room (bench_room_load): 10, 100 and 500 matches at once, two
#     scripted players each, paired through matchmaking, moving over the
#     room's WebSocket after a pause (a quick player), matches won and
#     settled and new ones started all through the window; a move is timed
#     until its snapshot has reached both players. One line per step:
#       matches=N room_moves_per_s=X room_p99_ms=Y cpu_us_per_move=Z
#   - ball-sort (bench_devserver_load, as bench/run.sh devserver sweeps it)
#     with as many players as the largest room step has, pausing as long.
# Printed last: "room_moves_per_s=<n> room_p99_ms=<x>" for the largest step,
# with the ball-sort figures of the same run beside them.
# The service is one event-loop thread on a file database; the service and
# the load generators are pinned to two different cores where the machine
# has them. It runs with --fast-hash: players register up front, and
# hashing does not touch a move.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/common.sh
. bench/lib/service.sh
build="${TOVI_BUILD_DIR:?run through bench/run.sh}"
server="$build/devserver/tovi-devserver"
room_load="$build/bench/bench_room_load"
ballsort_load="$build/bench/bench_devserver_load"
steps="${MATCH_BENCH_MATCHES:-10,100,500}"
seconds="${MATCH_BENCH_SECONDS:-10}"
think_ms="${MATCH_BENCH_THINK_MS:-100}"
bench_service_begin

largest=$(tr ',' '\n' <<<"$steps" | sort -n | tail -1)
players=$((2 * largest))
# Room and HTTP connections of every player, and the ball-sort players.
connections=$((4 * players + 256))

bench_start_devserver "$server" --db "${MATCH_BENCH_DB:-$BENCH_TMP/bench.sqlite}" --starting-balance 1000 --fast-hash \
  --max-connections "$connections"
port="${BENCH_SERVER_ADDRESS##*:}"

room_out=$(bench_client "$room_load" --port "$port" --server-pid "$BENCH_SERVER_PID" --matches "$steps" \
  --seconds "$seconds" --think-ms "$think_ms")
echo "$room_out"
ball_out=$(bench_client "$ballsort_load" --port "$port" --server-pid "$BENCH_SERVER_PID" --games "$players" \
  --seconds "$seconds" --think-ms "$think_ms")
echo "$ball_out"
echo "settings: players pause ${think_ms} ms on average between moves; service on cpu ${BENCH_SERVER_CPU:-any}, load on cpu ${BENCH_CLIENT_CPU:-any}"

field() { sed -nE "s/.* $1=([0-9.]+).*/\\1/p" | head -1; }
room_line=$(grep "^matches=$largest room_moves_per_s=" <<<"$room_out" || true)
ball_line=$(grep "^games=$players moves_per_s=" <<<"$ball_out" || true)
room_rate=$(field room_moves_per_s <<<" $room_line")
room_p99=$(field room_p99_ms <<<" $room_line")
ball_rate=$(field moves_per_s <<<" $ball_line")
ball_p99=$(field p99_ms <<<" $ball_line")
echo "room at $largest matches ($players players), ball-sort at $players games: ballsort_moves_per_s=${ball_rate:-?} ballsort_p99_ms=${ball_p99:-?}"
echo "room_moves_per_s=${room_rate:-?} room_p99_ms=${room_p99:-?}"
