#!/usr/bin/env bash
# Builds the app in the local configuration together with the reference
# game service, starts the service with a persistent database in the user's
# data directory, opens the app against it, and stops the service when the
# app exits. Installs missing Debian packages.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="${TOVI_JOBS:-$(nproc)}"
cmake --preset local >/dev/null
cmake --build --preset local -j "$jobs"

app=build/local/app/tovi-ball-puzzle
server=build/local/devserver/tovi-devserver
port=8080
data_home="${XDG_DATA_HOME:-$HOME/.local/share}/tovi-devserver"
mkdir -p "$data_home"

server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT INT TERM

if [ -x "$server" ]; then
  "$server" --listen "127.0.0.1:$port" --db "$data_home/dev.db" --demo --practice-opponent 20 --simulate-crypto &
  server_pid=$!
  # Wait (bounded) until the service answers before opening the app.
  for _ in $(seq 1 100); do
    if curl -s -o /dev/null "http://127.0.0.1:$port/api/v1/version"; then break; fi
    kill -0 "$server_pid" 2>/dev/null || { echo "the game service failed to start" >&2; exit 1; }
    sleep 0.1
  done
fi

# Without a display (a server, a CI shell) the app runs under Xvfb.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1080x1920x24" "$app" "$@"
else
  "$app" "$@"
fi
