#!/usr/bin/env bash
# Installs the Debian packages the build needs (skipped when they are all present).
set -euo pipefail
PACKAGES=(qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libhidapi-dev libsqlite3-dev libgtest-dev
          googletest libbenchmark-dev cmake g++ make pkg-config xvfb xauth fonts-dejavu-core
          fonts-liberation2 libcrypt-dev libx11-dev libxss-dev sqlite3 python3 openbox xdotool)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
