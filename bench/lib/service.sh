# What the service benchmarks share: a temporary directory and the
# processes started into it, stopped and removed at exit; the two cores
# (servers on one, load on the other); tovi-devserver started on loopback
# and waited for. Source after common.sh.

# Makes BENCH_TMP, removed at exit once every process handed to
# bench_stop_at_exit has been stopped; picks the cores (bench_pick_cpus)
# and sets BENCH_SERVER_PIN, the prefix that puts a server on its core.
# A prefix, not a function: servers go to the background and $! must be
# their own pid (taskset becomes the program it starts).
bench_service_begin() {
  BENCH_TMP=$(mktemp -d)
  BENCH_STOP_PIDS=()
  trap bench_service_end EXIT
  bench_pick_cpus
  BENCH_SERVER_PIN=()
  if [ -n "$BENCH_SERVER_CPU" ] && command -v taskset >/dev/null; then
    BENCH_SERVER_PIN=(taskset -c "$BENCH_SERVER_CPU")
  fi
}

bench_stop_at_exit() {
  BENCH_STOP_PIDS+=("$1")
}

# Stops one of them now, and leaves it off the list.
bench_stop_now() {
  local pid=$1 kept=() p
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for p in "${BENCH_STOP_PIDS[@]}"; do
    [ "$p" = "$pid" ] || kept+=("$p")
  done
  BENCH_STOP_PIDS=("${kept[@]}")
}

bench_service_end() {
  local pid
  for pid in "${BENCH_STOP_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$BENCH_TMP"
}

# A load generator on the load's core.
bench_client() {
  bench_pin "$BENCH_CLIENT_CPU" "$@"
}

# bench_start_devserver BINARY ARGS...: tovi-devserver on a port of its
# own choosing on 127.0.0.1, on the server's core, with ARGS after
# --listen; its output goes to BENCH_TMP/server.out and server.err. Waits
# (10 s at the most) until it says where it listens and sets
# BENCH_SERVER_PID and BENCH_SERVER_ADDRESS (host:port); a service that
# does not start ends the benchmark with its error output.
bench_start_devserver() {
  local server=$1
  shift
  "${BENCH_SERVER_PIN[@]}" "$server" --listen 127.0.0.1:0 "$@" >"$BENCH_TMP/server.out" 2>"$BENCH_TMP/server.err" &
  BENCH_SERVER_PID=$!
  bench_stop_at_exit "$BENCH_SERVER_PID"
  for _ in $(seq 1 100); do
    grep -q '^listening on ' "$BENCH_TMP/server.out" 2>/dev/null && break
    kill -0 "$BENCH_SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  BENCH_SERVER_ADDRESS=$(sed -n 's/^listening on //p' "$BENCH_TMP/server.out")
  if [ -z "$BENCH_SERVER_ADDRESS" ]; then
    echo "tovi-devserver did not start" >&2
    cat "$BENCH_TMP/server.err" >&2
    exit 1
  fi
}
