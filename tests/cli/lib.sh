# Shared helpers for the CLI end-to-end tests (sourced, not a test itself).
set -u
CLI=${1:?path of pluvora-cli}
fails=0
check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected [$2] got [$3]"; fails=$((fails+1)); fi
}
finish() { [ "$fails" -eq 0 ] || { echo "$fails check(s) failed"; exit 1; }; }
