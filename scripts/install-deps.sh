#!/usr/bin/env bash
# Installs the Debian 12 packages Pluvora needs to build, run and test; installs only
# what is missing, so running it again is cheap.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlcipher-dev sqlcipher libzip-dev zlib1g-dev libsodium-dev
  libcpp-httplib-dev libbenchmark-dev libgtest-dev libgmock-dev
  xvfb xauth fonts-noto-cjk python3 python3-openpyxl
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
