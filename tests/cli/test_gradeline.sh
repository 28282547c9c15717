#!/bin/bash
# pluvora-cli detail --outfall-level / --node-loss / --hgl (with the inverts' --freeboard): the hydraulic grade
# line after the table, on the branched concrete example (outlet 5, ground at every node but 8).
source "$(dirname "$0")/lib.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fixture="$(dirname "$0")/../core/network/fixtures/branched-network-concrete.txt"
detail() { "$CLI" detail "$fixture" --province 北京 --city 北京 --program-folder "$tmp" "$@"; }
py() { python3 -c "import json,sys; o=json.load(sys.stdin); $1"; }

# Without the options nothing of the grade line appears, and the table is the same.
plain=$(detail --json)
check "no hgl key" "False" "$(py 'print("hgl" in o)' <<<"$plain")"
check "rows unchanged" "$(py 'print(o["rows"])' <<<"$plain")" "$(detail --json --outfall-level 18 | py 'print(o["rows"])')"

# A tailwater of 18.000 at the outlet 5: its level is the tailwater; every node upstream lies
# higher (friction and losses only add); the outlet pipe 4-5 (d500, down invert 17.000,
# crown 17.500) runs under pressure, and 5's ground 19.00 is 1.000 m above the level.
json=$(detail --json --outfall-level 18.000)
check "outlet level" "True" "$(py 'print([n["level_m"] for n in o["hgl"] if n["node"]=="5"][0] == 18.0)' <<<"$json")"
check "outlet below ground" "True" "$(py 'print([n["below_ground_m"] for n in o["hgl"] if n["node"]=="5"][0] == 1.0)' <<<"$json")"
check "outlet flags" "['压力流']" "$(py 'print([n["flags"] for n in o["hgl"] if n["node"]=="5"][0])' <<<"$json")"
check "upstream higher" "True" "$(py 'print(all(n["level_m"] > 18.0 for n in o["hgl"] if n["node"] != "5"))' <<<"$json")"
check "node without ground" "None" "$(py 'print([n["below_ground_m"] for n in o["hgl"] if n["node"]=="8"][0])' <<<"$json")"
check "every node" "1 2 3 4 5 6 7 8 9" "$(py 'print(" ".join(sorted(n["node"] for n in o["hgl"])))' <<<"$json")"
# The flags agree with the levels: 压力流 exactly where the level is above a crown the rows
# give (down invert + inner diameter, up invert + inner diameter, by node).
check "pressure flags agree" "True" "$(py '
crown = {}
for r in o["rows"]:
    d = float(r[15]) / 1000
    for node, inv in ((r[20], float(r[22])), (r[21], float(r[23]))):
        crown[node] = min(crown.get(node, 1e9), round(inv + d, 3))
print(all(("压力流" in n["flags"]) == (round(n["level_m"], 3) > crown[n["node"]]) for n in o["hgl"]))' <<<"$json")"

# A larger node loss can only raise the line upstream of the outlet.
high=$(detail --json --outfall-level 18.000 --node-loss 1.5)
check "loss raises" "True" "$(python3 -c '
import json,sys
a = {n["node"]: n["level_m"] for n in json.loads(sys.argv[1])["hgl"]}
b = {n["node"]: n["level_m"] for n in json.loads(sys.argv[2])["hgl"]}
print(a["5"] == b["5"] and all(b[k] > a[k] for k in a if k != "5"))' "$json" "$high")"

# --freeboard alone adds no grade line.
check "freeboard alone" "False" "$(detail --json --freeboard 0.3 | py 'print("hgl" in o)')"
# Freeboard: 5 lies 1.000 m below ground; a freeboard of exactly 1.0 flags nothing there,
# 1.001 flags 溢流风险.
check "freeboard at limit" "['压力流']" "$(detail --json --outfall-level 18 --freeboard 1.0 | py 'print([n["flags"] for n in o["hgl"] if n["node"]=="5"][0])')"
check "freeboard over" "['压力流', '溢流风险']" "$(detail --json --outfall-level 18 --freeboard 1.001 | py 'print([n["flags"] for n in o["hgl"] if n["node"]=="5"][0])')"

# The design checks list the flagged nodes.
checks=$(detail --outfall-level 18.000 --checks)
check "checks list 5" "节点 5: 水位18.000m，压力流" "$(grep '^节点 5:' <<<"$checks")"
check "text section" "5	18.000	1.000	压力流" "$(sed -n '/^\[水力坡度线\]$/,$p' <<<"$checks" | grep '^5	')"

# An outfall level below the outlet invert (17.000) is a free outfall, said in a note.
low=$(detail --json --outfall-level 16.5)
check "free outfall note" "True" "$(py 'print(any("按自由出流计算" in n for n in o["hgl_notes"]))' <<<"$low")"
check "free equals --hgl" "$(detail --json --hgl | py 'print(o["hgl"])')" "$(py 'print(o["hgl"])' <<<"$low")"

# Text where a number belongs: the balloon text, exit 1, nothing printed on stdout.
for args in "--outfall-level 十八米|出错：出水口水位数值有误，请检查！" "--node-loss abc|出错：局部损失系数数值有误，请检查！"; do
    opt=${args%%|*}
    err=$(detail $opt 2>&1 >"$tmp/out"; echo "rc=$?")
    check "bad $opt" "${args#*|}
rc=1" "$err"
    check "bad $opt stdout" "" "$(cat "$tmp/out")"
done

# The workbook gets the two level columns after the node columns (AA, AB): the sheet's
# header cells and, in the row of 4-5, the outlet's level 18.000 as a number.
detail --outfall-level 18 --xlsx "$tmp/book.xlsx" >/dev/null
sheet=$(python3 -c 'import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode())' "$tmp/book.xlsx")
check "workbook headers" "2" "$(grep -o 'r="A[AB]13"[^/]*<is><t>[起终]点水位' <<<"$sheet" | wc -l)"
check "workbook outlet level" "1" "$(grep -o '<c r="AB[0-9]*" s="11"><v>18.000</v>' <<<"$sheet" | wc -l)"
finish
