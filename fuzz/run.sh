#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each for a fixed time (seconds,
# default 60), two at a time. Prints per target the executions, the coverage libFuzzer
# reached (cov: edges, ft: features) and the findings; exits non-zero on any finding.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      e.g. fuzz/run.sh 300 fuzz_evaluator
#
# Each target grows a working corpus in build-fuzz/corpus/<target>, seeded from
# fuzz/corpus/<target>; a finding is saved in build-fuzz/findings/<target>/ (crash-*,
# timeout-*, leak-*, oom-*) and can be replayed with: build-fuzz/<target> <file>.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${PLUVORA_FUZZ_BUILD:-build-fuzz}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja >/dev/null || exit 1
fi
cmake --build "$build" -j2 >"$build/fuzz-build.log" 2>&1 || { tail -30 "$build/fuzz-build.log"; echo "fuzz: build failed"; exit 1; }

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

run_one() {
  local t=$1 name=${1#fuzz_}
  local corpus=$build/corpus/$t findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null
  # A single input running longer than 10 s counts as a hang; a process above 2 GB as
  # running out of memory.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$build/$t.log" 2>&1
  echo $? >"$build/$t.rc"
}

rm -f "$build"/fuzz_*.rc
running=0
for t in "${targets[@]}"; do
  [ -x "$build/$t" ] || { echo "fuzz: no target $t"; exit 1; }
  run_one "$t" &
  running=$((running + 1))
  if [ $running -ge 2 ]; then wait -n; running=$((running - 1)); fi
done
wait

status=0
printf '%-24s %12s %8s %8s  %s\n' target executions cov ft findings
for t in "${targets[@]}"; do
  log=$build/$t.log
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  found=$(find "$build/findings/$t" -type f -newer "$build/fuzz-build.log" | wc -l)
  rc=$(cat "$build/$t.rc" 2>/dev/null || echo 1)
  note=none
  if [ "$rc" != 0 ] || [ "$found" != 0 ]; then
    status=1
    note="FOUND (exit $rc): $(find "$build/findings/$t" -type f -newer "$build/fuzz-build.log" | tr '\n' ' ')"
    grep -m3 -E 'ERROR: |runtime error|SUMMARY' "$log" | sed 's/^/    /'
  fi
  printf '%-24s %12s %8s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$note"
done
if [ $status -ne 0 ]; then echo "fuzz: findings above (logs in $build/<target>.log)"; else echo "fuzz: no findings"; fi
exit $status
