#!/bin/bash
# pluvora-cli fit-formula: a table made from a known total formula comes back in the JSON (in
# GBK and in UTF-8), the readable report, annual maxima, and the refusals with exit status 1.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# q = 167·12.5·(1 + 0.8 lgP)/(t + 15.2)^0.75 at P = 2 … 100 and the eleven standard durations.
python3 - "$tmp/table.csv" <<'PY'
import math, sys
ts = [5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("q(L/s.ha)," + ",".join(str(t) for t in ts) + "\n")
    for P in [2, 3, 5, 10, 20, 50, 100]:
        f.write(str(P) + "," + ",".join("%.6f" % (167 * 12.5 * (1 + 0.8 * math.log10(P)) / (t + 15.2) ** 0.75) for t in ts) + "\n")
PY
iconv -f UTF-8 -t GBK "$tmp/table.csv" > "$tmp/table-gbk.csv"

for f in table.csv table-gbk.csv; do
    json=$("$CLI" fit-formula "$tmp/$f" --json)
    check "$f exit" 0 $?
    check "$f total" "12.500 0.8000 15.200 0.7500" "$(python3 -c 'import json,sys; t=json.load(sys.stdin)["total"]; print("%.3f %.4f %.3f %.4f" % (t["A1"], t["C"], t["b"], t["n"]))' <<<"$json")"
    check "$f single count" 7 "$(python3 -c 'import json,sys; print(len(json.load(sys.stdin)["single"]))' <<<"$json")"
    check "$f within limits" True "$(python3 -c 'import json,sys; print(json.load(sys.stdin)["accuracy_total"]["within_limits"])' <<<"$json")"
done

report=$("$CLI" fit-formula "$tmp/table.csv")
check "report exit" 0 $?
grep -q "总公式 q = 167·A1·(1+C·lgP)/(t+b)^n：A1=12.5000，C=0.8000，b=15.200，n=0.7500" <<<"$report"
check "report total line" 0 $?

# Annual maxima: 30 years of depths.
python3 - "$tmp/maxima.csv" <<'PY'
import math, sys
ts = [5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("年份," + ",".join(str(t) for t in ts) + "\n")
    for y in range(30):
        F = (y + 1) / 31
        level = 1 - 0.45 * math.log(-math.log(F))
        f.write(str(1991 + y) + "," + ",".join("%.3f" % (12 * level * t / (t + 10) ** 0.72) for t in ts) + "\n")
PY
json=$("$CLI" fit-formula "$tmp/maxima.csv" --annual-maxima --json)
check "maxima exit" 0 $?
check "maxima periods" "[2.0, 3.0, 5.0, 10.0, 20.0, 30.0, 50.0, 100.0]" "$(python3 -c 'import json,sys; print([float(s["P"]) for s in json.load(sys.stdin)["single"]])' <<<"$json")"

# Refusals: the message names the cell; exit 1; nothing on stdout.
printf 'q(L/s.ha),5,10,15,20\n2,300,250,abc,150\n' > "$tmp/bad.csv"
out=$("$CLI" fit-formula "$tmp/bad.csv" 2>"$tmp/err")
check "bad cell exit" 1 $?
check "bad cell stdout" "" "$out"
grep -q '第2行第4列（t=15分钟）“abc”不是数值' "$tmp/err"
check "bad cell message" 0 $?
"$CLI" fit-formula "$tmp/table.csv" --annual-maxima >/dev/null 2>"$tmp/err"
check "wrong form exit" 1 $?
grep -q '第1行第1列应为“年份”' "$tmp/err"
check "wrong form message" 0 $?
"$CLI" fit-formula "$tmp/missing.csv" >/dev/null 2>"$tmp/err"
check "missing file exit" 1 $?
finish
