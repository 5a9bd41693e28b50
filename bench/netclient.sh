#!/usr/bin/env bash
# Sequential move POSTs over HTTPS on loopback against nginx (one worker, a
# fixed board reply), side by side in one run:
#   - NetClient on its one kept-open TLS connection (bench_netclient);
#   - libcurl on one reused connection (baseline/libcurl_loop.cpp, built
#     here against the system's libcurl): the strongest plain baseline;
#   - the same libcurl loop reading each reply into a QJsonObject as
#     NetClient does (built when Qt Core's pkg-config file is there): the
#     same work per request on both sides, for reference;
#   - a fresh connection and full TLS handshake per request, through the
#     client's own engine (bench_netclient --mode fresh);
#   - the curl tool, one process over one kept-alive connection, for
#     reference only (its process start and per-transfer set-up included).
# NetClient and libcurl each send one untimed request first (connect,
# handshake, CA load) and then time only the requests; they run in turns,
# RUNS times, and the ratio's median and spread are printed. nginx and the
# clients are pinned to two different cores where the machine has them.
# With valgrind present, callgrind counts each client's instructions per
# request as the difference between two runs of different lengths, so the
# program's start and the handshake cancel out.
# The CA and the server certificate are made here with openssl; nginx runs
# from its own config in a temporary directory and is stopped at the end.
# Figures are printed, never asserted.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/common.sh
requests="${NETCLIENT_BENCH_REQUESTS:-20000}"
runs="${NETCLIENT_BENCH_RUNS:-5}"
fresh_requests="${NETCLIENT_BENCH_FRESH:-200}"
curl_tool_requests="${NETCLIENT_BENCH_CURL_TOOL:-2000}"

build="${TOVI_BUILD_DIR:-}"
if [ -z "$build" ]; then
  build="$PWD/build/http-release"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "${TOVI_JOBS:-4}" --target bench_netclient >/dev/null
fi
bench="$build/bench/bench_netclient"

tmp=$(mktemp -d)
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

bench_pick_cpus
server_pin() { bench_pin "$BENCH_SERVER_CPU" "$@"; }
client_pin() { bench_pin "$BENCH_CLIENT_CPU" "$@"; }

# The baseline, built like any program linked against the system's libcurl.
libcurl_loop="$tmp/libcurl_loop"
# shellcheck disable=SC2046
c++ -O2 -std=c++20 bench/baseline/libcurl_loop.cpp $(pkg-config --cflags --libs libcurl) -o "$libcurl_loop"
libcurl_json=""
if pkg-config --exists Qt6Core; then
  libcurl_json="$tmp/libcurl_qt_json"
  # shellcheck disable=SC2046
  c++ -O2 -std=c++20 -fPIC -DLIBCURL_LOOP_QT_JSON bench/baseline/libcurl_loop.cpp \
    $(pkg-config --cflags --libs libcurl Qt6Core) -o "$libcurl_json"
fi

# A CA and a server certificate for 127.0.0.1, EC P-256, valid for a day.
cat >"$tmp/ca.cnf" <<'EOF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = Tovi Bench CA
[v3_ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
EOF
cat >"$tmp/leaf.cnf" <<'EOF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = 127.0.0.1
[v3_leaf]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1
authorityKeyIdentifier = keyid
EOF
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 -config "$tmp/ca.cnf" -extensions v3_ca "${ec[@]}" \
  -keyout "$tmp/ca.key" -out "$tmp/ca.crt" -days 1 2>/dev/null
openssl req -new -config "$tmp/leaf.cnf" "${ec[@]}" -keyout "$tmp/leaf.key" -out "$tmp/leaf.csr" 2>/dev/null
openssl x509 -req -in "$tmp/leaf.csr" -CA "$tmp/ca.crt" -CAkey "$tmp/ca.key" -set_serial 1 \
  -out "$tmp/leaf.crt" -days 1 -extfile "$tmp/leaf.cnf" -extensions v3_leaf 2>/dev/null

board='{"success":true,"status":"playing","moves":12,"board":{"tubes":[[1,2,3,1],[2,3,1,2],[3,1,2,3],[-1,-1,4,4],[4,4],[]],"capacity":4},"elapsed":31.5}'
user_line=""
if [ "$(id -u)" -eq 0 ]; then user_line="user root;"; fi
write_nginx_conf() {
  cat >"$tmp/nginx.conf" <<EOF
$user_line
worker_processes 1;
pid $tmp/nginx.pid;
error_log $tmp/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $tmp/body;
  proxy_temp_path $tmp/proxy;
  fastcgi_temp_path $tmp/fastcgi;
  uwsgi_temp_path $tmp/uwsgi;
  scgi_temp_path $tmp/scgi;
  keepalive_requests 1000000;
  keepalive_timeout 120s;
  server {
    listen 127.0.0.1:$1 ssl;
    ssl_certificate $tmp/leaf.crt;
    ssl_certificate_key $tmp/leaf.key;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_session_cache off;
    ssl_session_tickets off;
    location / {
      default_type application/json;
      return 200 '$board';
    }
  }
}
EOF
}
# Without "daemon off" nginx has bound its port by the time the command
# returns, and fails when it cannot: then another port is tried.
port=""
for _ in $(seq 1 10); do
  candidate=$(bench_port)
  write_nginx_conf "$candidate"
  if server_pin nginx -p "$tmp" -c "$tmp/nginx.conf" -e "$tmp/error.log" 2>"$tmp/start.err"; then
    port=$candidate
    break
  fi
done
[ -n "$port" ] || { echo "nginx could not bind a port" >&2; cat "$tmp/start.err" >&2; exit 1; }
nginx_pid=$(cat "$tmp/nginx.pid")
url="https://127.0.0.1:$port/api/v1/ball-sort/game/1/move"
printf '%s' '{"from_tube":0,"to_tube":2}' >"$tmp/move.json"
curl_common=(--cacert "$tmp/ca.crt" -s -X POST -H 'Content-Type: application/json'
  -H 'Authorization: Bearer bench-token' --data-binary "@$tmp/move.json")
curl -sf "${curl_common[@]}" -o /dev/null "$url" || { echo "nginx does not answer" >&2; cat "$tmp/error.log" >&2; exit 1; }

now_ns() { date +%s%N; }
rps() { awk -v n="$1" -v ns="$2" 'BEGIN { printf "%.1f", n / (ns / 1e9) }'; }
field() { sed -E "s/.* $1=([0-9.]+).*/\\1/" <<<"$2"; }

echo "requests=$requests runs=$runs server=nginx/$(nginx -v 2>&1 | sed 's/.*nginx\///') tls=loopback server_cpu=${BENCH_SERVER_CPU:-any} client_cpu=${BENCH_CLIENT_CPU:-any}"

run_netclient() {
  client_pin "$bench" --base "https://127.0.0.1:$port" --ca "$tmp/ca.crt" --mode keepalive --requests "$1"
}
run_libcurl() {
  client_pin "$libcurl_loop" "$url" "$tmp/ca.crt" "$1"
}
run_libcurl_json() {
  client_pin "$libcurl_json" "$url" "$tmp/ca.crt" "$1"
}

# In turns, the order swapped every run, so that a slow spell of the
# shared machine falls on both; the reference loop with JSON goes first,
# between them or last, in turn.
ratios=()
cpu_ratios=()
json_ratios=()
nc_all=()
lc_all=()
for i in $(seq 1 "$runs"); do
  lj=""
  slot=-1
  if [ -n "$libcurl_json" ]; then slot=$((i % 3)); fi
  if [ "$slot" -eq 0 ]; then lj=$(run_libcurl_json "$requests"); fi
  if [ $((i % 2)) -eq 1 ]; then
    nc=$(run_netclient "$requests")
    if [ "$slot" -eq 1 ]; then lj=$(run_libcurl_json "$requests"); fi
    lc=$(run_libcurl "$requests")
  else
    lc=$(run_libcurl "$requests")
    if [ "$slot" -eq 1 ]; then lj=$(run_libcurl_json "$requests"); fi
    nc=$(run_netclient "$requests")
  fi
  if [ "$slot" -eq 2 ]; then lj=$(run_libcurl_json "$requests"); fi
  echo "run $i: $nc"
  echo "run $i: $lc"
  nc_rps=$(field rps "$nc")
  lc_rps=$(field rps "$lc")
  nc_all+=("$nc_rps")
  lc_all+=("$lc_rps")
  ratios+=("$(awk -v a="$nc_rps" -v b="$lc_rps" 'BEGIN { printf "%.3f", a / b }')")
  # CPU per request, the client's own (user + system): what the shared
  # machine's other work bends least.
  cpu_ratios+=("$(awk -v a="$(field client_cpu_us_per_request "$nc")" -v b="$(field client_cpu_us_per_request "$lc")" \
    'BEGIN { printf "%.3f", (a > 0 ? b / a : 0) }')")
  if [ -n "$lj" ]; then
    echo "run $i: $lj"
    json_ratios+=("$(awk -v a="$nc_rps" -v b="$(field rps "$lj")" 'BEGIN { printf "%.3f", a / b }')")
  fi
done
nc_median=$(bench_median "${nc_all[@]}")
echo "netclient_rps_median=$nc_median libcurl_rps_median=$(bench_median "${lc_all[@]}") ratios=${ratios[*]}"
echo "netclient_vs_libcurl_cpu=$(bench_median "${cpu_ratios[@]}") spread=$(bench_spread "${cpu_ratios[@]}") (libcurl's CPU per request over NetClient's)"

# A fresh connection and handshake per request, through the same engine.
fresh=$(client_pin "$bench" --base "https://127.0.0.1:$port" --ca "$tmp/ca.crt" --mode fresh --requests "$fresh_requests")
echo "$fresh"
fresh_rps=$(field rps "$fresh")

# For reference: the curl tool, one process, N URLs, one kept-alive connection.
for _ in $(seq 1 "$curl_tool_requests"); do echo "url = \"$url\""; done >"$tmp/urls.cfg"
start=$(now_ns)
client_pin curl "${curl_common[@]}" --config "$tmp/urls.cfg" -o /dev/null \
  -w '%{stderr}%{http_code} %{num_connects}\n' >/dev/null 2>"$tmp/curl.out"
curl_ns=$(( $(now_ns) - start ))
curl_ok=$(grep -c '^200 ' "$tmp/curl.out" || true)
curl_connects=$(awk '{ s += $2 } END { print s }' "$tmp/curl.out")
curl_rps=$(rps "$curl_tool_requests" "$curl_ns")
echo "curl_keepalive requests=$curl_tool_requests ok=$curl_ok connections=$curl_connects seconds=$(awk -v ns="$curl_ns" 'BEGIN { printf "%.3f", ns / 1e9 }') rps=$curl_rps (tool start-up included; reference only)"
awk -v a="$nc_median" -v b="$curl_rps" -v c="$fresh_rps" \
  'BEGIN { printf "netclient_vs_curl_keepalive=%.2f netclient_vs_fresh=%.2f\n", a / b, a / c }'

# Instructions per request: two runs of different lengths, the difference
# divided by the difference in requests.
nc_instr=n/a
lc_instr=n/a
if command -v valgrind >/dev/null; then
  short="${NETCLIENT_BENCH_CALLGRIND_SHORT:-200}"
  long="${NETCLIENT_BENCH_CALLGRIND_LONG:-1200}"
  instr() {  # instr NAME COMMAND..., the request count appended
    local name=$1 n
    local totals=()
    shift
    for n in "$short" "$long"; do
      if ! client_pin valgrind --tool=callgrind --callgrind-out-file="$tmp/$name.$n.out" "$@" "$n" \
        >/dev/null 2>"$tmp/$name.$n.err"; then
        echo "callgrind run of $name failed" >&2
        tail -5 "$tmp/$name.$n.err" >&2
        return 1
      fi
      totals+=("$(bench_callgrind_total "$tmp/$name.$n.out")")
    done
    awk -v a="${totals[0]}" -v b="${totals[1]}" -v d=$((long - short)) 'BEGIN { printf "%.0f", (b - a) / d }'
  }
  nc_instr=$(instr netclient "$bench" --base "https://127.0.0.1:$port" --ca "$tmp/ca.crt" --mode keepalive --requests) || nc_instr=n/a
  lc_instr=$(instr libcurl "$libcurl_loop" "$url" "$tmp/ca.crt") || lc_instr=n/a
  if [ -n "$libcurl_json" ]; then
    lj_instr=$(instr libcurl_qt_json "$libcurl_json" "$url" "$tmp/ca.crt") || lj_instr=n/a
  fi
fi
if [ -n "$libcurl_json" ]; then
  echo "netclient_vs_libcurl_qt_json=$(bench_median "${json_ratios[@]}") spread=$(bench_spread "${json_ratios[@]}") libcurl_qt_json_instr_per_req=${lj_instr:-n/a} (reference: the libcurl loop also reading each reply into a QJsonObject)"
fi

echo "netclient_vs_libcurl_spread=$(bench_spread "${ratios[@]}")"
echo "netclient_vs_libcurl=$(bench_median "${ratios[@]}") netclient_instr_per_req=$nc_instr libcurl_instr_per_req=$lc_instr"
