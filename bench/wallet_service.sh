# Helpers of bench/wallet.sh (sourced): a started tovi-devserver on a
# temporary database, players registered on it, a wrk run against one of
# its POST endpoints, and the ledger checked once the service has stopped.
server="${TOVI_BUILD_DIR:?run through bench/run.sh}/devserver/tovi-devserver"
wallet_threads="${WALLET_BENCH_THREADS:-8}"
wallet_seconds="${WALLET_BENCH_SECONDS:-10}"
wallet_tmp=$(mktemp -d)
wallet_pid=""
wallet_api=""
wallet_lua_players=""

wallet_cleanup() {
  if [ -n "$wallet_pid" ]; then kill "$wallet_pid" 2>/dev/null || true; wait "$wallet_pid" 2>/dev/null || true; fi
  rm -rf "$wallet_tmp"
}
trap wallet_cleanup EXIT

# Starts the service; every new account holds COINS withdrawable.
wallet_service_start() {
  local coins="${1:-1000000}"
  "$server" --listen 127.0.0.1:0 --db "$wallet_tmp/wallet.sqlite" --starting-withdrawable "$coins" \
    >"$wallet_tmp/server.out" 2>"$wallet_tmp/server.err" &
  wallet_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^listening on ' "$wallet_tmp/server.out" 2>/dev/null && break
    sleep 0.1
  done
  local address
  address=$(sed -n 's/^listening on //p' "$wallet_tmp/server.out")
  [ -n "$address" ] || { echo "tovi-devserver did not start" >&2; cat "$wallet_tmp/server.err" >&2; exit 1; }
  wallet_api="http://$address"
}

# Registers one player per wrk connection.
wallet_players() {
  local count="$1" i token
  wallet_lua_players=""
  for i in $(seq 1 "$count"); do
    token=$(curl -sf -X POST "$wallet_api/api/v1/register" -H 'Content-Type: application/json' \
      -d "{\"phone\":\"+5093900$(printf '%04d' "$i")\",\"email\":\"wallet$i@tovi.test\",\"password\":\"bench-pass\",\"country_code\":\"+509\",\"country\":\"Haiti\",\"referral_code\":null}" \
      | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
    [ -n "$token" ] || { echo "registration failed" >&2; exit 1; }
    wallet_lua_players+="\"$token\","
  done
}

# POSTs BODY to PATH from every player at once for the run's duration;
# prints the successful answers per second.
wallet_wrk() {
  local path="$1" body="$2"
  cat >"$wallet_tmp/run.lua" <<LUA
local tokens = { $wallet_lua_players }
local counter = 0
local threads = {}
function setup(thread)
  counter = counter + 1
  thread:set("index", counter)
  table.insert(threads, thread)
end
function init(args)
  ok = 0
  refused = 0
  headers = { ["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. tokens[index] }
end
function request()
  return wrk.format("POST", "$path", headers, '$body')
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
  io.write(string.format("wrk_result ok=%d refused=%d per_s=%.0f\n", total_ok, total_refused,
    total_ok / (summary.duration / 1e6)))
end
LUA
  local line
  line=$(wrk -t "$wallet_threads" -c "$wallet_threads" -d "${wallet_seconds}s" --timeout 5s \
    -s "$wallet_tmp/run.lua" "$wallet_api" | grep '^wrk_result')
  echo "$line" >>"$wallet_tmp/wrk.log"
  sed -E 's/.* per_s=([0-9]+).*/\1/' <<<"$line"
}

# Stops the service the way an operator does (it writes everything out).
wallet_service_stop() {
  kill -TERM "$wallet_pid"
  wait "$wallet_pid" 2>/dev/null || true
  wallet_pid=""
}

# "ok", or what is wrong with the ledger the run left behind.
wallet_invariant() {
  local db="$wallet_tmp/wallet.sqlite" problems=""
  q() { sqlite3 -readonly "$db" "$1"; }
  [ "$(q "SELECT COUNT(*) FROM (SELECT txn_id FROM ledger GROUP BY txn_id HAVING SUM(amount_cents) <> 0 OR COUNT(*) <> 2)")" = 0 ] \
    || problems+="unbalanced-movement,"
  [ "$(q "SELECT COUNT(*) FROM users u WHERE played_cents <> (SELECT COALESCE(SUM(amount_cents),0) FROM ledger WHERE account='played' AND owner_id=u.id) OR real_cents <> (SELECT COALESCE(SUM(amount_cents),0) FROM ledger WHERE account='real' AND owner_id=u.id)")" = 0 ] \
    || problems+="balance-differs-from-ledger,"
  [ "$(q "SELECT COUNT(*) FROM house h WHERE cents <> (SELECT COALESCE(SUM(amount_cents),0) FROM ledger WHERE account=h.name)")" = 0 ] \
    || problems+="house-differs-from-ledger,"
  [ "$(q "SELECT COALESCE(SUM(amount_cents),0) FROM ledger")" = 0 ] || problems+="money-made-or-lost,"
  [ "$(q "SELECT COUNT(*) FROM users WHERE played_cents < 0 OR real_cents < 0")" = 0 ] || problems+="negative-balance,"
  # Transfers only move coins between a player's own balances.
  [ "$(q "SELECT COUNT(*) FROM users WHERE kind = 'player' AND played_cents + real_cents <> (SELECT COALESCE(SUM(amount_cents),0) FROM ledger WHERE account IN ('played','real') AND owner_id = users.id AND kind <> 'transfer')")" = 0 ] \
    || problems+="transfer-changed-a-total,"
  if [ -z "$problems" ]; then echo ok; else echo "broken:${problems%,}"; fi
}

# Commits per second of COUNT transfer-shaped transactions through sqlite3.
wallet_sqlite_commits() {
  local count="$1" db="$wallet_tmp/baseline.sqlite" script="$wallet_tmp/baseline.sql" i
  sqlite3 "$db" "PRAGMA journal_mode=WAL;" \
    "CREATE TABLE users (id INTEGER PRIMARY KEY, played_cents INTEGER NOT NULL, real_cents INTEGER NOT NULL);" \
    "CREATE TABLE ledger_txns (id INTEGER PRIMARY KEY, kind TEXT, created_ms INTEGER);" \
    "CREATE TABLE ledger (id INTEGER PRIMARY KEY, txn_id INTEGER, account TEXT, owner_id INTEGER, amount_cents INTEGER, kind TEXT, description TEXT, created_ms INTEGER);" \
    "INSERT INTO users VALUES (1, 0, 100000000);" >/dev/null
  {
    echo "PRAGMA synchronous=FULL;"
    for i in $(seq 1 "$count"); do
      echo "BEGIN IMMEDIATE;"
      echo "UPDATE users SET real_cents = real_cents - 1 WHERE id = 1 AND real_cents >= 1;"
      echo "UPDATE users SET played_cents = played_cents + 1 WHERE id = 1;"
      echo "INSERT INTO ledger_txns (kind, created_ms) VALUES ('transfer', $i);"
      echo "INSERT INTO ledger VALUES (NULL, last_insert_rowid(), 'real', 1, -1, 'transfer', 'x', $i);"
      echo "INSERT INTO ledger VALUES (NULL, (SELECT MAX(id) FROM ledger_txns), 'played', 1, 1, 'transfer', 'x', $i);"
      echo "COMMIT;"
    done
  } >"$script"
  local begin end
  begin=$(date +%s%N)
  sqlite3 "$db" <"$script" >/dev/null
  end=$(date +%s%N)
  awk -v n="$count" -v ns="$((end - begin))" 'BEGIN { printf "%.0f", n / (ns / 1e9) }'
}

# Gives the player with E-MAIL COUNT more ledger transactions (deposits of
# one hundredth, alternately playable and withdrawable), straight into the
# stopped service's database, balanced like every movement the service
# books: one row on the player, one on "external".
wallet_seed_history() {
  local email="$1" count="$2" db="$wallet_tmp/wallet.sqlite" uid before
  uid=$(sqlite3 "$db" "SELECT id FROM users WHERE email = '$email'")
  before=$(sqlite3 "$db" "SELECT COALESCE(MAX(id), 0) FROM ledger_txns")
  sqlite3 "$db" <<SQL
BEGIN IMMEDIATE;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $count)
  INSERT INTO ledger_txns (kind, created_ms) SELECT 'deposit', 1700000000000 + i FROM n;
INSERT INTO ledger (txn_id, account, owner_id, amount_cents, kind, game_id, description, created_ms)
  SELECT id, CASE WHEN id % 2 = 0 THEN 'played' ELSE 'real' END, $uid, 1, 'deposit', NULL, 'Bench deposit', created_ms
  FROM ledger_txns WHERE id > $before;
INSERT INTO ledger (txn_id, account, owner_id, amount_cents, kind, game_id, description, created_ms)
  SELECT id, 'external', 0, -1, 'deposit', NULL, 'Bench deposit', created_ms FROM ledger_txns WHERE id > $before;
UPDATE users SET
  played_cents = played_cents + (SELECT COUNT(*) FROM ledger_txns WHERE id > $before AND id % 2 = 0),
  real_cents = real_cents + (SELECT COUNT(*) FROM ledger_txns WHERE id > $before AND id % 2 = 1)
  WHERE id = $uid;
UPDATE house SET cents = cents - $count WHERE name = 'external';
COMMIT;
SQL
}

# GETs PATH with TOKEN on every connection for the run's duration; prints
# the 200 answers per second.
wallet_wrk_get() {
  local path="$1" token="$2"
  cat >"$wallet_tmp/get.lua" <<LUA
local threads = {}
function setup(thread) table.insert(threads, thread) end
function init(args) ok = 0 end
function request()
  return wrk.format("GET", "$path", { ["Authorization"] = "Bearer $token" })
end
function response(status, hdrs, body) if status == 200 then ok = ok + 1 end end
function done(summary, latency, requests)
  local total = 0
  for _, t in ipairs(threads) do total = total + t:get("ok") end
  io.write(string.format("wrk_result ok=%d per_s=%.0f\n", total, total / (summary.duration / 1e6)))
end
LUA
  local line
  line=$(wrk -t "$wallet_threads" -c "$wallet_threads" -d "${wallet_seconds}s" --timeout 5s \
    -s "$wallet_tmp/get.lua" "$wallet_api" | grep '^wrk_result')
  echo "$line" >>"$wallet_tmp/wrk.log"
  sed -E 's/.* per_s=([0-9]+).*/\1/' <<<"$line"
}
