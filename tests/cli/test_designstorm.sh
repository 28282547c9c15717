#!/bin/bash
# pluvora-cli design-storm on the shipped data: for three cities the largest depth of k
# consecutive steps against what `calc` prints for t = kΔt (q · 0.006 · t, the formula's
# depth); the published r of 广州; the CSV and SWMM forms against the JSON; bad input and
# wrong usage.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# q as calc prints it (its report line).
calc_q() {  # calc_q PROVINCE CITY P t
    "$CLI" calc --province "$1" --city "$2" --mode 3 --area 1000 --P "$3" --t "$4" --program-folder "$tmp" 2>/dev/null |
        sed -n 's/.*暴雨强度 \?q = \([^(]*\)(L\/S\.ha).*/\1/p'
}

# The largest k-step depth of the storm against calc's depth at t = kΔt, for k = 1, 2, 6,
# 12 and the whole storm. calc prints q to 3 decimals: the depths agree within
# 0.0005 · 0.006 · t mm.
for city in "上海 上海 3 120 5 0.4" "北京 北京 5 60 5 0.5" "广东 深圳(中部) 3 120 10 0.3"; do
    read -r province name P T step r <<<"$city"
    "$CLI" design-storm --province "$province" --city "$name" --P "$P" --duration "$T" --step "$step" --r "$r" \
        --json --program-folder "$tmp" >"$tmp/storm.json"
    check "$name exit" 0 $?
    N=$((T / step))
    for k in 1 2 6 $N; do
        [ "$k" -le "$N" ] || continue
        t=$((k * step))
        q=$(calc_q "$province" "$name" "$P" "$t")
        got=$(python3 - "$tmp/storm.json" "$k" "$q" "$t" <<'PY'
import json, sys
o = json.load(open(sys.argv[1]))
k, q, t = int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
d = o["depth_mm"]
best = max(sum(d[i:i + k]) for i in range(len(d) - k + 1))
print("ok" if abs(best - q * 0.006 * t) <= 0.0005 * 0.006 * t + 1e-9 else f"{best} vs {q * 0.006 * t}")
PY
)
        check "$name largest $t-minute depth" ok "$got"
    done
    check "$name steps" "$N" "$(python3 -c 'import json,sys; o=json.load(open(sys.argv[1])); print(len(o["intensity_mm_min"]))' "$tmp/storm.json")"
done

# 广州(中心城区) publishes r = 0.477 for 0–90 min and 0.312 for 91–180 min.
for case in "90 0.477" "91 0.312" "180 0.312"; do
    read -r T r <<<"$case"
    got=$("$CLI" design-storm --province 广东 --city "广州(中心城区)" --P 3 --duration "$T" --step 1 --json \
        --program-folder "$tmp" | python3 -c 'import json,sys; o=json.load(sys.stdin); print(o["r"], o["step_min"], len(o["depth_mm"]))')
    check "广州 r at T=$T" "$r 1 $T" "$got"
done
"$CLI" design-storm --province 广东 --city "广州(中心城区)" --P 3 --duration 240 --step 5 --program-folder "$tmp" \
    >/dev/null 2>"$tmp/err"
check "广州 T=240 without r status" 1 $?
check "广州 T=240 without r message" "出错：[雨峰系数r]该城市没有总历时240分钟的雨峰系数资料，请输入0～1之间的数值！" "$(cat "$tmp/err")"

# CSV and SWMM carry the JSON's steps: mm/h at each step's start, closing 0 at T.
args=(--province 上海 --city 上海 --P 2 --duration 90 --step 10 --r 0.45 --program-folder "$tmp")
"$CLI" design-storm "${args[@]}" --json >"$tmp/s.json"
"$CLI" design-storm "${args[@]}" --csv >"$tmp/s.csv"
check "csv exit" 0 $?
"$CLI" design-storm "${args[@]}" --swmm >"$tmp/s.inp"
check "swmm exit" 0 $?
got=$(python3 - "$tmp/s.json" "$tmp/s.csv" "$tmp/s.inp" <<'PY'
import csv, json, sys
o = json.load(open(sys.argv[1]))
rows = list(csv.DictReader(open(sys.argv[2])))
lines = [l.split() for l in open(sys.argv[3]) if l.startswith("DS_P2 ")]
problems = []
if len(rows) != 9 or len(lines) != 10: problems.append(f"counts {len(rows)} {len(lines)}")
for k, (row, line) in enumerate(zip(rows, lines)):
    if float(row["start_min"]) != 10 * k: problems.append(f"start {k}")
    if abs(float(row["depth_mm"]) - o["depth_mm"][k]) > 5e-5: problems.append(f"depth {k}")
    if line[1] != f"{(10 * k) // 60}:{(10 * k) % 60:02d}": problems.append(f"time {k} {line[1]}")
    if abs(float(line[2]) - o["intensity_mm_min"][k] * 60) > 5e-4: problems.append(f"mm/h {k}")
if lines and lines[-1][1:] != ["1:30", "0"]: problems.append(f"closing {lines[-1]}")
print("ok" if not problems else " ".join(problems))
PY
)
check "csv and swmm match the json" ok "$got"

# Bad input: exit 1 with the field's message; wrong usage: exit 2.
"$CLI" design-storm --province 上海 --city 上海 --P 3 --r 1.5 --program-folder "$tmp" >/dev/null 2>"$tmp/err"
check "r above 1 status" 1 $?
check "r above 1 message" "出错：[雨峰系数r]须在0～1之间，请检查！" "$(cat "$tmp/err")"
"$CLI" design-storm --province 上海 --city 上海 --P 3 --step 7 --r 0.4 --program-folder "$tmp" >/dev/null 2>"$tmp/err"
check "step not dividing status" 1 $?
check "step not dividing message" "出错：[时间步长Δt]7分钟不能整除总历时120分钟，请检查！" "$(cat "$tmp/err")"
"$CLI" design-storm --province 上海 --city 上海 --P 3 --r 0.4 --csv --swmm --program-folder "$tmp" >/dev/null 2>&1
check "csv with swmm status" 2 $?
"$CLI" design-storm --province 上海 --city 上海 --r 0.4 --program-folder "$tmp" >/dev/null 2>&1
check "no P status" 2 $?
finish
