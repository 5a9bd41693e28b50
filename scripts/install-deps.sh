#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with.
# Safe to run again: packages already present are skipped, and apt is
# only called when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-websockets-dev qt6-multimedia-dev
  libqt6sql6-sqlite qt6-qpa-plugins
  libsodium-dev libhttp-parser-dev
  libgl-dev libxkbcommon-dev
  openssl ca-certificates curl
  xvfb xauth fonts-dejavu-core fonts-noto-color-emoji
  libbenchmark-dev nginx wrk hyperfine time sqlite3
  libcurl4-openssl-dev valgrind
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
