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
# The mails the service would send (password reset links) land here, one
# file each; they let anyone who reads them into the account, so the folder
# is its owner's alone.
outbox="$data_home/outbox"
mkdir -p "$outbox"
chmod 700 "$outbox"

# Qt keeps runtime files in XDG_RUNTIME_DIR; a shell without a login session
# (ssh, a container) has none, and Qt warns before falling back.
# A fresh private folder then, gone when the app is.
runtime_dir=""
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime_dir=$(mktemp -d "${TMPDIR:-/tmp}/tovi-runtime-XXXXXX")
  export XDG_RUNTIME_DIR="$runtime_dir"
fi

server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$runtime_dir" ]; then rm -rf "$runtime_dir"; fi
}
trap cleanup EXIT INT TERM

if [ -x "$server" ]; then
  "$server" --listen "127.0.0.1:$port" --db "$data_home/dev.db" --outbox "$outbox" --demo \
    --practice-opponent 20 --simulate-crypto --demo-pool 10080 &
  server_pid=$!
  # Wait (bounded) until the service answers before opening the app.
  for _ in $(seq 1 100); do
    if curl -s -o /dev/null "http://127.0.0.1:$port/api/v1/version"; then break; fi
    kill -0 "$server_pid" 2>/dev/null || { echo "the game service failed to start" >&2; exit 1; }
    sleep 0.1
  done
  echo "Password reset mails land in $outbox"
fi

# The app opens on the display in DISPLAY (or WAYLAND_DISPLAY). Without one
# (a server, a CI shell) it runs under Xvfb, where nobody sees it; the
# README tells how to watch it there.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No DISPLAY: the app runs under Xvfb, out of sight (see the README to watch it)"
  xvfb-run -a -s "-screen 0 1080x1920x24" "$app" "$@"
else
  "$app" "$@"
fi
