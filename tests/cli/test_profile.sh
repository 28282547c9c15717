# pluvora-cli profile: the longitudinal profile of a data file as a PNG picture.
source "$(dirname "$0")/lib.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
py=/usr/bin/python3; [ -x "$py" ] || py=python3
# Under the leak checker: the font library's own leaks are not ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan-fontconfig.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# The branched example with a material of the shipped catalogue that carries its flows.
cp "$PLUVORA_SOURCE_DIR/tests/core/network/fixtures/branched-network-concrete.txt" "$dir/net.txt"

out=$("$CLI" profile "$dir/net.txt" --from 7 --png "$dir/p.png" --province 北京 --city 北京 2>"$dir/err")
check "exit 0" 0 $?
check "nothing on stderr" "" "$(cat "$dir/err")"
check "PNG signature" "89504e470d0a1a0a" "$(head -c 8 "$dir/p.png" | od -An -tx1 | tr -d ' \n')"
check "PNG read back: format and size" "PNG 1200x600" "$(identify -format '%m %wx%h' "$dir/p.png")"
check "the picture is drawn, not blank" yes "$([ "$(identify -format '%k' "$dir/p.png")" -gt 20 ] && echo yes)"
check "picture named" "png: $dir/p.png" "$(printf '%s\n' "$out" | head -1)"
check "nodes: name, chainage, ground (none at 8)" "节点	7	0.00	20.50|节点	8	200.00	-|节点	3	420.00	19.50|节点	4	550.00	19.30|节点	5	710.00	19.00" \
    "$(printf '%s\n' "$out" | grep '^节点' | paste -sd'|')"
check "segments in flow order" "7-8 8-3 3-4 4-5" "$(printf '%s\n' "$out" | grep '^管段' | cut -f2 | paste -sd' ')"
check "first segment: head invert 20.50 − 0.7 − 0.300" "19.500" "$(printf '%s\n' "$out" | grep '^管段' | head -1 | cut -f5)"

json=$("$CLI" profile "$dir/net.txt" --from 3 --png "$dir/q.png" --width 800 --height 400 --province 北京 --city 北京 --json)
check "json: keys, nodes and segments" "png nodes segments notes|3 2|3 4 5" "$(printf '%s' "$json" | "$py" -c '
import json,sys
d=json.load(sys.stdin)
print(" ".join(d.keys()) + "|" + str(len(d["nodes"])) + " " + str(len(d["segments"])) + "|" + " ".join(n["name"] for n in d["nodes"]))')"
check "size options" "800x400" "$(identify -format '%wx%h' "$dir/q.png")"

# Without a city the saved diameters are used: the same inverts as after the calculation.
"$CLI" detail "$dir/net.txt" --province 北京 --city 北京 --out "$dir/computed.txt" >/dev/null
saved=$("$CLI" profile "$dir/computed.txt" --from 7 --png "$dir/r.png")
check "from the saved diameters" "$(printf '%s\n' "$out" | tail -n +2)" "$(printf '%s\n' "$saved" | tail -n +2)"

# Refusals.
err=$("$CLI" profile "$dir/net.txt" --from 99 --png "$dir/x.png" --province 北京 --city 北京 2>&1 >/dev/null)
check "unknown node: exit 1" 1 $?
check "unknown node: message" '没有从节点"99"出发的管段' "$err"
check "unknown node: no picture" no "$([ -e "$dir/x.png" ] && echo yes || echo no)"
err=$("$CLI" profile "$dir/net.txt" --from 7 --png "$dir/no/such/p.png" --province 北京 --city 北京 2>&1 >/dev/null)
check "unwritable picture: exit 1" 1 $?
check "unwritable picture: message" "出错：无法写入图片文件：$dir/no/such/p.png" "$err"
"$CLI" profile "$dir/net.txt" --from 7 --png "$dir/x.png" --province 北京 >/dev/null 2>&1
check "--province without --city: usage error" 2 $?
"$CLI" profile "$dir/net.txt" --from 7 --png "$dir/x.png" --width 10 >/dev/null 2>&1
check "a picture of 10 pixels: usage error" 2 $?
# The drawing (DXF), read back with ezdxf: the table band holds the computed values at their
# precision, the ground line lies at the scales given; node 8 has no ground elevation.
json=$("$CLI" profile "$dir/net.txt" --from 7 --dxf "$dir/p.dxf" --h-scale 2000 --v-scale 200 --province 北京 --city 北京 --json)
check "dxf: exit 0" 0 $?
check "dxf: what is missing" '节点"8"没有地面标高' "$(printf '%s' "$json" | "$py" -c 'import json,sys; print("|".join(json.load(sys.stdin)["dxf_missing"]))')"
printf '%s' "$json" | "$py" -c '
import json, sys
d = json.load(sys.stdin)
nodes, segs = d["nodes"], d["segments"]
rows = {k: [] for k in ["设计地面标高(m)", "管内底标高(m)", "埋深(m)", "管径(mm)/材质", "坡度(‰)", "管长(m)", "检查井编号", "桩号"]}
for i, n in enumerate(nodes):
    g = n["ground"]
    inv_in = segs[i - 1]["down_invert"] if i > 0 else None
    inv_out = segs[i]["up_invert"] if i < len(segs) else None
    inverts = [inv_in, inv_out] if inv_in is not None and inv_out is not None and round(inv_in, 3) != round(inv_out, 3) \
        else [v for v in [inv_out if inv_out is not None else inv_in] if v is not None]
    if g is not None:
        rows["设计地面标高(m)"].append("%.3f" % g)
        rows["埋深(m)"] += ["%.3f" % (g - v) for v in inverts]
    rows["管内底标高(m)"] += ["%.3f" % v for v in inverts]
    rows["检查井编号"].append(n["name"])
    mm = round(n["chainage"] * 1000)
    rows["桩号"].append("%d+%07.3f" % (mm // 1000000, (mm % 1000000) / 1000))
for s in segs:
    rows["管径(mm)/材质"] += [s["diameter"], "钢筋混凝土管"]  # the material column of the file
    rows["坡度(‰)"].append("%.1f" % s["slope"])
    rows["管长(m)"].append("%.2f" % s["length"])
# The ground line: runs of two or more nodes with a ground elevation (node 8 breaks it).
ground, run = [], []
for n in nodes + [{"ground": None}]:
    if n["ground"] is None:
        ground += run if len(run) > 1 else []
        run = []
    else:
        run.append([n["chainage"], n["ground"]])
json.dump({"h": 2000, "v": 200, "rows": rows, "ground": ground, "names": [n["name"] for n in nodes],
           "notes": ["横向比例 1:2000    竖向比例 1:200", "注：节点\"8\"没有地面标高"]},
          open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)
' "$dir/expect.json"
check "dxf read back by ezdxf" ok "$("$py" "$PLUVORA_SOURCE_DIR/tests/core/drawing/check_profile_dxf.py" "$dir/p.dxf" "$dir/expect.json" 2>&1)"
out=$("$CLI" profile "$dir/net.txt" --from 7 --dxf "$dir/d.dxf" --province 北京 --city 北京)
check "dxf: named, missing listed" "dxf: $dir/d.dxf|缺少	节点\"8\"没有地面标高" "$(printf '%s\n' "$out" | grep -E '^(dxf|缺少)' | paste -sd'|')"
check "dxf at the default scales" "横向比例 1:1000    竖向比例 1:100" "$("$py" -c '
import ezdxf, sys
print(*[t.dxf.text for t in ezdxf.readfile(sys.argv[1]).modelspace().query("TEXT") if t.dxf.text.startswith("横向比例")])' "$dir/d.dxf")"
# With the grade line: its polyline runs through the water levels the command reports.
json=$("$CLI" profile "$dir/net.txt" --from 1 --dxf "$dir/g.dxf" --grade-line --province 北京 --city 北京 --json)
check "grade line: exit 0" 0 $?
printf '%s' "$json" | "$py" -c '
import json, sys
d = json.load(sys.stdin)
levels = d["water_levels"]
assert len(levels) == len(d["nodes"]) and all(z is not None for z in levels), levels
json.dump({"ground": [[n["chainage"], n["ground"]] for n in d["nodes"]],
           "grade": [[n["chainage"], z] for n, z in zip(d["nodes"], levels)]},
          open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)
' "$dir/grade.json"
check "grade line read back by ezdxf" ok "$("$py" "$PLUVORA_SOURCE_DIR/tests/core/drawing/check_profile_dxf.py" "$dir/g.dxf" "$dir/grade.json" 2>&1)"
err=$("$CLI" profile "$dir/net.txt" --from 7 --dxf "$dir/no/such/p.dxf" --province 北京 --city 北京 2>&1 >/dev/null)
check "unwritable drawing: exit 1" 1 $?
check "unwritable drawing: the file message" "出错：文件夹不存在：$dir/no/such（No such file or directory）" "$err"
check "unwritable drawing: nothing written" no "$([ -e "$dir/no" ] && echo yes || echo no)"
for bad in "--h-scale 0" "--v-scale 0" "--h-scale 100001" "--v-scale 1:100"; do
    # shellcheck disable=SC2086
    "$CLI" profile "$dir/net.txt" --from 7 --dxf "$dir/bad.dxf" $bad >/dev/null 2>&1
    check "scale $bad: usage error" 2 $?
done
check "refused scales: no drawing" no "$([ -e "$dir/bad.dxf" ] && echo yes || echo no)"
"$CLI" profile "$dir/net.txt" --from 7 >/dev/null 2>&1
check "neither --png nor --dxf: usage error" 2 $?
finish
