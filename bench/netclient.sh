#!/usr/bin/env bash
# N sequential move POSTs over HTTPS on loopback against nginx (one worker,
# a fixed board reply), side by side in one run:
#   - NetClient on its one kept-open TLS connection (bench_netclient);
#   - curl, one process sending all N over one kept-alive connection;
#   - a fresh connection and full TLS handshake per request, through the
#     client's own engine in the same bench_netclient process (no process
#     start-up in the figure); one curl process per request is printed too,
#     for reference only.
# The CA and the server certificate are made here with openssl; nginx runs
# from its own config in a temporary directory and is stopped at the end.
# Figures are printed, never asserted.
set -euo pipefail
cd "$(dirname "$0")/.."
requests="${NETCLIENT_BENCH_REQUESTS:-2000}"
curl_fresh_requests="${NETCLIENT_BENCH_CURL_FRESH:-200}"

build="${TOVI_BUILD_DIR:-}"
if [ -z "$build" ]; then
  build="$PWD/build/http-release"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "${TOVI_JOBS:-8}" --target bench_netclient >/dev/null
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

# A free port: nobody answers on it (bounded tries).
port=""
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
    port=$candidate
    break
  fi
done
[ -n "$port" ] || { echo "no free port found" >&2; exit 1; }

board='{"success":true,"status":"playing","moves":12,"board":{"tubes":[[1,2,3,1],[2,3,1,2],[3,1,2,3],[-1,-1,4,4],[4,4],[]],"capacity":4},"elapsed":31.5}'
user_line=""
if [ "$(id -u)" -eq 0 ]; then user_line="user root;"; fi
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
    listen 127.0.0.1:$port ssl;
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
# Without "daemon off" nginx has bound its port by the time the command returns.
nginx -p "$tmp" -c "$tmp/nginx.conf" -e "$tmp/error.log"
nginx_pid=$(cat "$tmp/nginx.pid")
url="https://127.0.0.1:$port/api/v1/ball-sort/game/1/move"
printf '%s' '{"from_tube":0,"to_tube":2}' >"$tmp/move.json"
curl_common=(--cacert "$tmp/ca.crt" -s -X POST -H 'Content-Type: application/json'
  -H 'Authorization: Bearer bench-token' --data-binary "@$tmp/move.json")
curl -sf "${curl_common[@]}" -o /dev/null "$url" || { echo "nginx does not answer" >&2; cat "$tmp/error.log" >&2; exit 1; }

now_ns() { date +%s%N; }
rps() { awk -v n="$1" -v ns="$2" 'BEGIN { printf "%.1f", n / (ns / 1e9) }'; }

echo "requests=$requests server=nginx/$(nginx -v 2>&1 | sed 's/.*nginx\///') tls=loopback"

# NetClient, then the engine with a fresh TLS connection per request.
"$bench" --base "https://127.0.0.1:$port" --ca "$tmp/ca.crt" --requests "$requests" | tee "$tmp/bench.out"
netclient_rps=$(sed -n 's/^netclient_keepalive .* rps=\([0-9.]*\).*/\1/p' "$tmp/bench.out")
fresh_rps=$(sed -n 's/^engine_fresh_tls .* rps=\([0-9.]*\).*/\1/p' "$tmp/bench.out")

# curl: one process, N URLs, one kept-alive connection (checked below).
for _ in $(seq 1 "$requests"); do echo "url = \"$url\""; done >"$tmp/urls.cfg"
start=$(now_ns)
curl "${curl_common[@]}" --config "$tmp/urls.cfg" -o /dev/null \
  -w '%{stderr}%{http_code} %{num_connects}\n' >/dev/null 2>"$tmp/curl.out"
curl_ns=$(( $(now_ns) - start ))
curl_ok=$(grep -c '^200 ' "$tmp/curl.out" || true)
curl_connects=$(awk '{ s += $2 } END { print s }' "$tmp/curl.out")
curl_rps=$(rps "$requests" "$curl_ns")
echo "curl_keepalive requests=$requests ok=$curl_ok connections=$curl_connects seconds=$(awk -v ns="$curl_ns" 'BEGIN { printf "%.3f", ns / 1e9 }') rps=$curl_rps"

# For reference: one curl process (and handshake) per request.
start=$(now_ns)
for _ in $(seq 1 "$curl_fresh_requests"); do
  curl "${curl_common[@]}" -o /dev/null "$url"
done
curl_fresh_ns=$(( $(now_ns) - start ))
echo "curl_process_per_request requests=$curl_fresh_requests rps=$(rps "$curl_fresh_requests" "$curl_fresh_ns") (process start-up included; not used in the ratios)"

awk -v a="$netclient_rps" -v b="$curl_rps" -v c="$fresh_rps" \
  'BEGIN { printf "netclient_vs_curl_keepalive=%.2f netclient_vs_fresh=%.2f\n", a / b, a / c }'
