#!/usr/bin/env bash
# Builds the Debian package of Pluvora: a Release build in build-deb/ (without tests and
# benchmarks), then CPack. The package lands in build-deb/ as pluvora_<version>_<arch>.deb.
# Install it with: apt install ./build-deb/pluvora_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUVORA_BUILD_TESTS=OFF -DPLUVORA_BUILD_BENCH=OFF "$@"
cmake --build build-deb
(cd build-deb && cpack -G DEB)
ls -l build-deb/pluvora_*.deb
