#!/usr/bin/env bash
# tovi-devserver on loopback, two ways, in one run:
#   - capacity: validated moves per second and p99 under a bounded wrk load
#     (one connection per player, each shuttling a run between two empty
#     tubes), beside nginx answering a static JSON reply of the same size
#     with the same wrk settings;
#   - a sweep of 10, 100 and 1000 concurrent games (bench_devserver_load):
#     each game on its own connection, never two requests in flight for one
#     game, players pausing 50-150 ms between moves (a quick player), games
#     mixing refused moves, undos and solved boards, the service's CPU time
#     per move read from /proc. One line per step:
#       games=N moves_per_s=X p99_ms=Y cpu_us_per_move=Z
#     and, apart, the moves that finished a game (their result is money:
#     their answers wait for the disk), as a share of the moves and with
#     their own p50 and p99.
# The service is one event-loop thread and nginx is given one worker
# process; the servers and the load generators are pinned to two different
# cores where the machine has them.
# The service runs with --fast-hash: the sweep registers its players up
# front, and hashing does not touch a move.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/common.sh
. bench/lib/service.sh
build="${TOVI_BUILD_DIR:?run through bench/run.sh}"
server="$build/devserver/tovi-devserver"
load="$build/bench/bench_devserver_load"
threads="${DEVSERVER_BENCH_THREADS:-8}"
duration="${DEVSERVER_BENCH_SECONDS:-10}"
sweep_games="${DEVSERVER_BENCH_GAMES:-10,100,1000}"
sweep_seconds="${DEVSERVER_BENCH_SWEEP_SECONDS:-10}"
think_ms="${DEVSERVER_BENCH_THINK_MS:-100}"
players=$threads
bench_service_begin
tmp=$BENCH_TMP

bench_start_devserver "$server" --db "${DEVSERVER_BENCH_DB:-$tmp/bench.sqlite}" --starting-balance 1000 --fast-hash
address=$BENCH_SERVER_ADDRESS
api="http://$address/api/v1"

json_field() { sed -n "s/.*\"$1\":\"\\{0,1\\}\\([^\",}]*\\).*/\\1/p"; }

# One player (and one wrk connection) per thread, each with its own seat.
lua_players=""
for i in $(seq 1 "$players"); do
  token=$(curl -sf -X POST "$api/register" -H 'Content-Type: application/json' \
    -d "{\"phone\":\"+5093800$(printf '%04d' "$i")\",\"email\":\"bench$i@tovi.test\",\"password\":\"bench-pass\",\"country_code\":\"+509\",\"country\":\"Haiti\",\"referral_code\":null}" \
    | json_field token)
  game=$(curl -sf -X POST "$api/ball-sort/start" -H "Authorization: Bearer $token" -d '{"play_price_id":1}' | json_field game_id)
  tubes=$(curl -sf "$api/ball-sort/game/$game/board" -H "Authorization: Bearer $token" \
    | grep -o '"tubes":\[\(\[[-0-9,]*\],\{0,1\}\)*\]' | grep -o '\[[-0-9,]*\]' | wc -l)
  # The first move puts tube 0's top run into the last (empty) tube; from
  # then on the run shuttles between the two empty tubes: always legal.
  curl -sf -X POST "$api/ball-sort/game/$game/move" -H "Authorization: Bearer $token" \
    -d "{\"from\":0,\"to\":$((tubes - 1))}" >/dev/null
  lua_players+="{token=\"$token\", game=$game, a=$((tubes - 1)), b=$((tubes - 2))},"
done
sample=$(curl -sf -X POST "$api/ball-sort/game/$game/move" -H "Authorization: Bearer $token" \
  -d "{\"from\":$((tubes - 1)),\"to\":$((tubes - 2))}")
curl -sf -X POST "$api/ball-sort/game/$game/move" -H "Authorization: Bearer $token" \
  -d "{\"from\":$((tubes - 2)),\"to\":$((tubes - 1))}" >/dev/null

cat >"$tmp/moves.lua" <<LUA
local players = { $lua_players }
local counter = 0
local threads = {}
function setup(thread)
  counter = counter + 1
  thread:set("index", counter)
  table.insert(threads, thread)
end
function init(args)
  me = players[index]
  -- wrk asks the first thread for one request before any is sent, to
  -- check it; that one must not move this player's run.
  verifying = index == 1
  flip = false
  ok = 0
  refused = 0
  path = "/api/v1/ball-sort/game/" .. me.game .. "/move"
  headers = { ["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. me.token }
  forward = '{"from":' .. me.a .. ',"to":' .. me.b .. '}'
  backward = '{"from":' .. me.b .. ',"to":' .. me.a .. '}'
end
function request()
  if verifying then
    verifying = false
    return wrk.format("POST", path, headers, forward)
  end
  flip = not flip
  return wrk.format("POST", path, headers, flip and forward or backward)
end
function response(status, hdrs, body)
  if status == 200 and string.find(body, '"success":true', 1, true) then
    ok = ok + 1
  else
    refused = refused + 1
  end
end
function done(summary, latency, requests)
  local total_ok, total_refused = 0, 0
  for _, t in ipairs(threads) do
    total_ok = total_ok + t:get("ok")
    total_refused = total_refused + t:get("refused")
  end
  local seconds = summary.duration / 1e6
  io.write(string.format("wrk_result ok=%d refused=%d errors=%d per_s=%.0f p99_ms=%.3f p50_ms=%.3f\n",
    total_ok, total_refused,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.status + summary.errors.timeout,
    total_ok / seconds, latency:percentile(99) / 1000, latency:percentile(50) / 1000))
end
LUA

run_wrk() {
  bench_client wrk -t "$threads" -c "$threads" -d "${duration}s" --timeout 5s -s "$tmp/moves.lua" "$1" | grep '^wrk_result'
}

dev_line=$(run_wrk "http://$address")
echo "devserver: $dev_line"

# nginx, as our own single process with its own config, replying with a
# body as large as a real move reply.
mkdir -p "$tmp/nginx/logs"
body_file="$tmp/nginx/reply.json"
printf '%s' "$sample" >"$body_file"
escaped=$(sed "s/'/\\\\'/g" "$body_file")
nginx_port=""
for _ in $(seq 1 10); do
  port=$(bench_port)
  cat >"$tmp/nginx/nginx.conf" <<NGINX
daemon off;
master_process off;
worker_processes 1;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $tmp/nginx/body;
  proxy_temp_path $tmp/nginx/proxy;
  fastcgi_temp_path $tmp/nginx/fastcgi;
  uwsgi_temp_path $tmp/nginx/uwsgi;
  scgi_temp_path $tmp/nginx/scgi;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$port;
    location / {
      default_type application/json;
      return 200 '$escaped';
    }
  }
}
NGINX
  "${BENCH_SERVER_PIN[@]}" nginx -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" 2>"$tmp/nginx/start.err" &
  nginx_pid=$!
  bench_stop_at_exit "$nginx_pid"
  for _ in $(seq 1 50); do
    curl -sf "http://127.0.0.1:$port/" >/dev/null 2>&1 && { nginx_port=$port; break; }
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$nginx_port" ] && break
  bench_stop_now "$nginx_pid"
done
[ -n "$nginx_port" ] || { echo "nginx did not start" >&2; cat "$tmp/nginx/start.err" >&2; exit 1; }
nginx_line=$(run_wrk "http://127.0.0.1:$nginx_port")
echo "nginx:     $nginx_line"

field() { sed -E "s/.* $1=([0-9.]+).*/\\1/" <<<"$2"; }
dev_rate=$(field per_s "$dev_line")
dev_p99=$(field p99_ms "$dev_line")
nginx_rate=$(field per_s "$nginx_line")
ratio=$(awk -v a="$dev_rate" -v b="$nginx_rate" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
echo "settings: wrk -t$threads -c$threads -d${duration}s, one connection per player, keep-alive"
echo "devserver_moves_per_s=$dev_rate devserver_p99_ms=$dev_p99 devserver_vs_nginx=$ratio"

# The sweep, on the same service.
bench_client "$load" --port "${address##*:}" --server-pid "$BENCH_SERVER_PID" --games "$sweep_games" \
  --seconds "$sweep_seconds" --think-ms "$think_ms"
echo "sweep: players pause ${think_ms} ms on average between moves; servers on cpu ${BENCH_SERVER_CPU:-any}, load on cpu ${BENCH_CLIENT_CPU:-any}"
