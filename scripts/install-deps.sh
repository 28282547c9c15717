#!/usr/bin/env bash
# Installs the Debian 12 packages Pluvora needs to build, run and test; installs only
# what is missing, so running it again is cheap.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsqlcipher-dev sqlcipher libzip-dev zlib1g-dev libsodium-dev
  libcpp-httplib-dev libbenchmark-dev libgtest-dev libgmock-dev
  libcli11-dev nlohmann-json3-dev qt6-charts-dev libqt6opengl6-dev libgsl-dev libdxflib-dev
  xvfb xauth xdotool imagemagick poppler-utils fonts-noto-cjk python3 python3-openpyxl python3-ezdxf python3-matplotlib
  locales ccache desktop-file-utils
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

# One decimal-comma locale, so that the tests prove every number text is locale-independent.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
