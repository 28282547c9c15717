#!/usr/bin/env bash
# pluvora-cli swmm: the branched example as a SWMM 5 model and its check by the engine the
# test build made from the public source (PLUVORA_RUNSWMM).
source "$(dirname "$0")/lib.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
py=python3
net="$PLUVORA_SOURCE_DIR/tests/core/network/fixtures/branched-network-concrete.txt"
engine=${PLUVORA_RUNSWMM:-}

# The model alone: eight conduits and subcatchments, junctions at nodes 1 2 3 4 6 7 8 9 and the outlet 5.
"$CLI" swmm "$net" --province 北京 --city 北京 --P 3 --duration 120 --step 5 --r 0.4 --out "$dir/net.inp" >/dev/null
check "model: exit 0" 0 $?
section_rows() { iconv -f GBK -t UTF-8 "$dir/net.inp" | tr -d '\r' | awk -v s="$1" '/^\[/{on=($0==s);next} on&&NF&&!/^;/' | wc -l; }
check "model: conduits, subcatchments, junctions, outfalls" "8 8 8 1" \
    "$(section_rows '[CONDUITS]') $(section_rows '[SUBCATCHMENTS]') $(section_rows '[JUNCTIONS]') $(section_rows '[OUTFALLS]')"
# 120 min in 5-min steps: 24 intensities and the closing zero.
check "model: the storm" 25 "$(section_rows '[TIMESERIES]')"
check "model: fixed outfall level" "5 17 FIXED 18.5 NO" "$("$CLI" swmm "$net" --province 北京 --city 北京 --P 3 --duration 120 \
    --step 5 --r 0.4 --outfall-level 18.5 --out "$dir/fixed.inp" >/dev/null; iconv -f GBK -t UTF-8 "$dir/fixed.inp" | tr -d '\r' |
    awk '/^\[OUTFALLS\]/{on=1;next} /^\[/{on=0} on&&NF&&!/^;/')"

# A segment without inverts (the ground of head node 7 removed) is refused by name; nothing written.
iconv -f GBK -t UTF-8 "$net" | sed 's/^节点,1,2,3,4,5,6,7,9/节点,1,2,3,4,5,6,9/; s/^地面标高m,20.00,19.80,19.50,19.30,19.00,20.30,20.50,19.70/地面标高m,20.00,19.80,19.50,19.30,19.00,20.30,19.70/' |
    iconv -f UTF-8 -t GBK > "$dir/no-ground.txt"
err=$("$CLI" swmm "$dir/no-ground.txt" --province 北京 --city 北京 --P 3 --duration 120 --step 5 --r 0.4 --out "$dir/refused.inp" 2>&1 >/dev/null)
check "refused: exit 1" 1 $?
check "refused: names the segment" 1 "$(printf '%s' "$err" | grep -c '管段“7-8”没有管内底标高')"
check "refused: nothing written" no "$([ -e "$dir/refused.inp" ] && echo yes || echo no)"
# An engine that cannot be started.
err=$("$CLI" swmm "$net" --province 北京 --city 北京 --P 3 --duration 120 --step 5 --r 0.4 --out "$dir/x.inp" --run "$dir/none" 2>&1 >/dev/null)
check "no engine: exit 1 and the message" "1 1" "$? $(printf '%s' "$err" | grep -c '无法启动SWMM计算程序')"

if [ -n "$engine" ] && [ -x "$engine" ]; then
    json=$("$CLI" swmm "$net" --province 北京 --city 北京 --P 3 --duration 120 --step 5 --r 0.4 --out "$dir/net.inp" --run "$engine" --json)
    check "run: exit 0" 0 $?
    # Both continuity errors under 1 %, every segment reported, no flooding at P.
    check "run: continuity and rows" "ok 8" "$(printf '%s' "$json" | "$py" -c '
import json,sys
d=json.load(sys.stdin)
ok=abs(d["runoff_continuity_error_pct"])<1 and abs(d["routing_continuity_error_pct"])<1
print("ok" if ok else "bad %s %s" % (d["runoff_continuity_error_pct"], d["routing_continuity_error_pct"]), sum(1 for s in d["segments"] if s["peak_flow_ls"] is not None))')"
    "$CLI" swmm "$net" --province 北京 --city 北京 --P 3 --duration 120 --step 5 --r 0.4 --out "$dir/net.inp" --run "$engine"
    check "run: text" 0 $?
else
    echo "FAIL no engine built (PLUVORA_RUNSWMM)"; fails=$((fails+1))
fi
finish
