#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (core, CLI, windows offscreen); then
# builds the core, CLI and data tests with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs them; then builds the fuzz targets with clang in build-fuzz/ and
# runs each for PLUVORA_FUZZ_SECONDS (default 45). Exits non-zero when any stage fails; the
# last line is the suite's own result line when every stage passed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen

# A stage's last line of interest, kept for the summary.
result_line() { grep -E "$2" "$1" | tail -1 || true; }
log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT
failed=()

# 1. The whole suite.
if ctest --test-dir build --output-on-failure -j2 2>&1 | tee "$log_dir/suite.log"; then :; else failed+=(suite); fi
suite_line=$(result_line "$log_dir/suite.log" 'tests passed|tests failed')

# 2. The core, CLI and data tests under the sanitizers (no window, no benchmarks).
asan_line="not run"
start=$SECONDS
if { cmake -S . -B build-asan -G Ninja -DPLUVORA_SANITIZE=ON -DPLUVORA_BUILD_UI=OFF -DPLUVORA_BUILD_BENCH=OFF >/dev/null &&
     cmake --build build-asan -j2 >"$log_dir/asan-build.log" 2>&1; } ||
   { tail -40 "$log_dir/asan-build.log"; false; }; then
  # The area pictures, the manual and the help pictures are drawn by the window build
  # (tools/docgen); the installed-files list names the window program and the manual,
  # which this build does not make. Their checks run in the suite above.
  if UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j2 \
       -E '^(AreaPictures\.|Manual\.|HelpPicture\.TheEmbeddedPictures|InstalledFilesList\.)' 2>&1 | tee "$log_dir/asan.log"; then :
  else failed+=(sanitizers); fi
  asan_line=$(result_line "$log_dir/asan.log" 'tests passed|tests failed')
else
  failed+=(sanitizer-build)
  asan_line="build failed"
fi
asan_seconds=$((SECONDS - start))

# 3. Every fuzz target for a short time, from the seed inputs in fuzz/corpus.
start=$SECONDS
if fuzz/run.sh "${PLUVORA_FUZZ_SECONDS:-45}" 2>&1 | tee "$log_dir/fuzz.log"; then :; else failed+=(fuzz); fi
fuzz_line=$(result_line "$log_dir/fuzz.log" '^fuzz:')
fuzz_seconds=$((SECONDS - start))

echo
echo "== summary =="
echo "suite:                ${suite_line:-no result}"
echo "sanitizers (${asan_seconds} s):   ${asan_line:-no result}"
echo "fuzz targets (${fuzz_seconds} s): ${fuzz_line:-no result}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "test.sh: FAILED: ${failed[*]}"
  exit 1
fi
echo "$suite_line"
