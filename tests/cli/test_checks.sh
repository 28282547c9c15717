#!/bin/bash
# pluvora-cli calc --checks: the design checks "[规范校核]" after the report, on the worked
# examples of 广州(中心城区); without the option the output is the one it always was.
source "$(dirname "$0")/lib.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
calc() { "$CLI" calc --province 广东 --city "广州(中心城区)" --area 1000 --program-folder "$tmp" "$@"; }

# Off and on: the report without checks is the start of the report with them, unchanged.
for args in "--mode 1" "--mode 2" "--mode 3" "--mode 3 --material 矩形明沟" "--mode 3 --slope 2"; do
    off=$(calc $args; echo x)
    on=$(calc $args --checks; echo x)
    off=${off%x}; on=${on%x}
    check "prefix $args" "$off" "${on:0:${#off}}"
    check "heading $args" "[规范校核]" "$(sed -n 1p <<<"${on:${#off}}")"
done
# The JSON without --checks has no check fields.
check "json off" "no" "$(calc --mode 3 --json | python3 -c 'import json,sys; print("yes" if "design_checks" in json.load(sys.stdin) else "no")')"

# Mode 3 with the window's defaults (钢筋混凝土管, 5‰): the velocity the report shows
# (流速 = v) is held against 0.75 m/s and the non-metal 5 m/s. Lines are compared with runs
# of blanks squeezed (the columns are padded).
out=$(calc --mode 3 --checks)
v=$(grep -o '流速 = [0-9.]*' <<<"$out" | head -n 1 | cut -d' ' -f3)
verdict() { python3 -c "import sys; print('满足' if $1 else '不满足')"; }
section=$(sed -n '/^\[规范校核\]$/,$p' <<<"$out")
check "mode 3 lines" 5 "$(wc -l <<<"$section")"  # heading, three checks and a note (the empty line ends the output)
check "mode 3 fill" " 雨水管道计算充满度 1.0 规定=1.0（满流） 满足 GB 50014-2021 第5.2.4条第2款" \
    "$(sed -n 2p <<<"$section" | tr -s ' ')"
check "mode 3 minimum" " 雨水管道满流流速 ${v}m/s 规定≥0.75m/s $(verdict "$v >= 0.75") GB 50014-2021 第5.2.7条第2款" \
    "$(sed -n 3p <<<"$section" | tr -s ' ')"
check "mode 3 maximum" " 非金属管道流速 ${v}m/s 规定≤5m/s $(verdict "$v <= 5") GB 50014-2021 第5.2.5条第2款" \
    "$(sed -n 4p <<<"$section" | tr -s ' ')"
# The minimum diameter and slope are not checked, and the section says so.
check "mode 3 note" "  注：最小管径和相应最小设计坡度（GB 50014-2021 第5.2.10条）未收录，不作校核" "$(sed -n 5p <<<"$section")"

# At 2‰ the d300 pipe is too slow; at 300‰ too fast for a non-metal pipe.
out=$(calc --mode 3 --slope 2 --checks)
v=$(grep -o '流速 = [0-9.]*' <<<"$out" | head -n 1 | cut -d' ' -f3)
check "2‰ below the minimum" "不满足" "$(verdict "$v >= 0.75")"
check "2‰ line" "不满足" "$(grep '雨水管道满流流速' <<<"$out" | tr -s ' ' | cut -d' ' -f5)"
out=$(calc --mode 3 --slope 300 --area 100 --checks)
v=$(grep -o '流速 = [0-9.]*' <<<"$out" | head -n 1 | cut -d' ' -f3)
check "300‰ above the maximum" "不满足" "$(verdict "$v <= 5")"
check "300‰ line" "不满足" "$(grep '非金属管道流速' <<<"$out" | tr -s ' ' | cut -d' ' -f5)"

# A rectangular channel at 0.1‰: its velocity against 0.4 m/s.
out=$(calc --mode 3 --material 矩形明沟 --slope 0.1 --checks)
v=$(grep -o '流速 = [0-9.]*' <<<"$out" | head -n 1 | cut -d' ' -f3)
check "channel line" " 明渠流速 ${v}m/s 规定≥0.4m/s $(verdict "$v >= 0.4") GB 50014-2021 第5.2.7条第3款" \
    "$(grep '明渠流速' <<<"$out" | tr -s ' ')"
check "channel: no note on pipe diameters" "0" "$(grep -c '注：' <<<"$(sed -n '/^\[规范校核\]$/,$p' <<<"$out")")"

# Mode 1 with the window's defaults: no limit of the table applies.
out=$(calc --mode 1 --checks)
check "mode 1 section" "[规范校核]
  注：屋面雨水排水（GB 50015-2019）的限值未收录，本模式不作校核" "$(sed -n '/^\[规范校核\]$/,$p' <<<"$out")"

# JSON: the checks as an array, the notes beside it; CR LF kept with --crlf.
json=$(calc --mode 3 --slope 2 --checks --json)
checks() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)" <<<"$json"; }
check "json count" 3 "$(checks 'len(d["design_checks"])')"
check "json minimum" "雨水管道满流流速 0.75 m/s False GB 50014-2021 第5.2.7条第2款" \
    "$(checks '" ".join(str(x) for x in (lambda c: (c["check"], c["limit"], c["unit"], c["passed"], c["standard"], c["clause"]))(d["design_checks"][1]))')"
check "json value is the report's" "$(grep -o '流速 = [0-9.]*' <<<"$(checks 'd["report"]')" | cut -d' ' -f3)" \
    "$(checks 'd["design_checks"][1]["value"]')"
check "json notes" "最小管径和相应最小设计坡度（GB 50014-2021 第5.2.10条）未收录，不作校核" "$(checks '"|".join(d["design_check_notes"])')"
check "json report has the section" "yes" "$(checks '"yes" if "[规范校核]" in d["report"] else "no"')"
json=$(calc --mode 1 --checks --json)
check "json roof" "0 1" "$(checks 'len(d["design_checks"]), len(d["design_check_notes"])' | tr -d '(),')"
cr=$(calc --mode 3 --checks --crlf | tail -n 2 | head -n 1 | od -An -c | tr -s ' ' | tail -c 7)
check "crlf" "\\r \\n" "$(echo $cr)"

# pluvora-cli detail --checks: three plastic pipes computed by the pass; the first at 0.3‰
# with a small area gets the smallest diameter and runs too slowly, the second at 150‰ too
# fast for a non-metal pipe, the third (5‰) keeps both limits.
printf '%s\r\n' "室外详细计算文件，版本号1.10，example.invalid" \
    "管段编号,1-2,2-3,3-4" "管段长度m,100.00,50.00,80.00" "本段面积ha,0.0500,2.0000,0.3000" "转输面积ha,,," \
    "重现期Y,3.0,3.0,3.0" "汇流时间min,,," "管内时间min,,," "暴雨强度L/s.ha,,," "径流系数,0.650,0.900,0.650" \
    "平均径流系数,,," "单位流量L/s.ha,,," "附加流量L/s,0.00,0.00,0.00" "设计流量L/s,,," \
    "管(沟)材质,塑料管,塑料管,HDPE双壁波纹管" "管径|沟底宽(m),,," "内径mm|沟W×H(m),,," \
    "坡度‰,0.3,150.0,5.0" "流速m/s,,," "排水能力L/s,,," "管道坡降m,,," | iconv -f UTF-8 -t GBK > "$tmp/three.txt"
detail() { "$CLI" detail "$tmp/three.txt" --province 北京 --city 北京 --program-folder "$tmp" "$@"; }

off=$(detail; echo x)
on=$(detail --checks; echo x)
off=${off%x}; on=${on%x}
check "detail: table unchanged" "$off" "${on:0:${#off}}"
# Full-pipe velocity by Manning, v = (1/n)·(D/4)^(2/3)·I^(1/2), from the inner diameter the
# pass chose and the slope typed; n of the catalogue's 塑料管 0.009, HDPE双壁波纹管 0.010;
# shown with two decimals.
manning() { python3 -c "print(f'{(1/$1)*($2/1000/4)**(2/3)*($3/1000)**0.5:.2f}')"; }
row() { sed -n "$(($1 + 1))p" <<<"$off"; }
v1=$(manning 0.009 "$(row 1 | cut -f16)" 0.3)
v2=$(manning 0.009 "$(row 2 | cut -f16)" 150)
v3=$(manning 0.010 "$(row 3 | cut -f16)" 5)
check "detail: velocities by Manning" "$v1 $v2 $v3" "$(for r in 1 2 3; do row $r | cut -f18; done | xargs)"
check "detail: the fixture fails low, high, and passes" "True True True" \
    "$(python3 -c "print($v1 < 0.75, $v2 > 5, 0.75 <= $v3 <= 5)")"
check "detail: section" "[规范校核]
管段 1-2: 雨水管道满流流速${v1}m/s，应≥0.75m/s（GB 50014-2021 第5.2.7条第2款）
管段 2-3: 非金属管道流速${v2}m/s，应≤5m/s（GB 50014-2021 第5.2.5条第2款）
注：最小管径和相应最小设计坡度（GB 50014-2021 第5.2.10条）未收录，不作校核
" "${on:${#off}}"

# A table whose every segment passes says so under the heading.
passing=$("$CLI" detail "$(dirname "$0")/../core/network/fixtures/branched-network-concrete.txt" --province 北京 --city 北京 \
    --program-folder "$tmp" --checks)
check "detail: all segments pass" "[规范校核]
各管段均满足所列校核
注：最小管径和相应最小设计坡度（GB 50014-2021 第5.2.10条）未收录，不作校核" "$(sed -n '/^\[规范校核\]$/,$p' <<<"$passing")"

# A pass that stops (the plastic pipes of the branched example cannot carry segment 2-3's
# flow) leaves segments without a velocity: they are named as not checked, never counted as
# passing, and the computed ones are still checked.
stopped=$("$CLI" detail "$(dirname "$0")/../core/network/fixtures/branched-network.txt" --province 北京 --city 北京 \
    --program-folder "$tmp" --checks 2>/dev/null; echo "status $?")
check "detail: stopped pass status" "status 1" "$(tail -1 <<<"$stopped")"
unchecked=$(sed -n '2,9p' <<<"$stopped" | awk -F'\t' '$18 == "" {s = s (s == "" ? "" : "、") $1} END {print s}')
check "detail: the fixture stops after 2 of its 8 segments" "1-2 6-2" \
    "$(sed -n '2,9p' <<<"$stopped" | awk -F'\t' '$18 != "" {print $1}' | xargs)"
check "detail: stopped pass section" "[规范校核]
其余管段均满足所列校核
注：管段 $unchecked 未求得流速，不作校核
注：最小管径和相应最小设计坡度（GB 50014-2021 第5.2.10条）未收录，不作校核" "$(sed -n '/^\[规范校核\]$/,/^status/p' <<<"$stopped" | sed '$d')"
stopped_json=$("$CLI" detail "$(dirname "$0")/../core/network/fixtures/branched-network.txt" --province 北京 --city 北京 \
    --program-folder "$tmp" --checks --json 2>/dev/null)
check "detail json: unchecked segments" "$unchecked" \
    "$(python3 -c "import json,sys; print('\u3001'.join(json.load(sys.stdin)['design_checks_unchecked']))" <<<"$stopped_json")"
check "detail json: none unchecked after a full pass" "0" \
    "$("$CLI" detail "$(dirname "$0")/../core/network/fixtures/branched-network-concrete.txt" --province 北京 --city 北京 \
        --program-folder "$tmp" --checks --json | python3 -c "import json,sys; print(len(json.load(sys.stdin)['design_checks_unchecked']))")"

# A pass that stops at its first segment checks nothing, even where the file holds the
# velocities of an earlier pass: exit 1, no line saying segments pass, every segment named
# as not checked. The computed concrete example is saved, then 1-2 (first in the order)
# gets an area of 999 ha that no pipe of the material carries.
"$CLI" detail "$(dirname "$0")/../core/network/fixtures/branched-network-concrete.txt" --province 北京 --city 北京 \
    --program-folder "$tmp" --out "$tmp/computed.txt" >/dev/null
python3 - "$tmp/computed.txt" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, encoding="gbk").read().split("\n")
cells = lines[3].split(",")  # 本段面积ha, row 1 first
assert cells[0].startswith("本段面积"), cells[0]
cells[1] = "999.0000"
lines[3] = ",".join(cells)
open(path, "w", encoding="gbk", newline="").write("\n".join(lines))
PY
check "detail: the saved file holds velocities" "8" \
    "$(sed -n '/^流速/p' <(iconv -f gbk -t utf-8 "$tmp/computed.txt") | tr ',' '\n' | sed 1d | grep -c '[0-9]')"
first=$("$CLI" detail "$tmp/computed.txt" --province 北京 --city 北京 --program-folder "$tmp" --checks 2>/dev/null; echo "status $?")
check "detail: stopped at the first segment, status" "status 1" "$(tail -1 <<<"$first")"
check "detail: stopped at the first segment, nothing checked" "[规范校核]
注：管段 1-2、2-3、6-2、8-3、7-8、3-4、4-5、9-4 未求得流速，不作校核" \
    "$(sed -n '/^\[规范校核\]$/,/^status/p' <<<"$first" | sed '$d')"

json=$(detail --checks --json)
checks() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)" <<<"$json"; }
check "detail json: failing segments" "1-2 2-3" "$(checks '" ".join(s["segment"] for s in d["design_checks"])')"
check "detail json: the slow one" "雨水管道满流流速 $v1 0.75 m/s ≥0.75m/s False GB 50014-2021 第5.2.7条第2款" \
    "$(checks '" ".join(str(x) for x in d["design_checks"][0]["failed"][0].values())')"
check "detail json: the fast one" "非金属管道流速 $v2 5 ≤5m/s 1" \
    "$(checks '" ".join(str(x) for x in (lambda f: (f[0]["check"], f[0]["value"], f[0]["limit"], f[0]["rule"], len(f)))(d["design_checks"][1]["failed"]))')"
check "detail json: notes" "最小管径和相应最小设计坡度（GB 50014-2021 第5.2.10条）未收录，不作校核" "$(checks '"|".join(d["design_check_notes"])')"
check "detail json: same keys as calc" "check value limit unit rule passed standard clause" \
    "$(checks '" ".join(d["design_checks"][0]["failed"][0].keys())')"
check "detail json: rows as without" "$(detail --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["rows"])')" \
    "$(checks 'd["rows"]')"
check "detail json off" "no" "$(detail --json | python3 -c 'import json,sys; print("yes" if "design_checks" in json.load(sys.stdin) else "no")')"

# The workbook: the column 规范校核 after T, empty for the passing segment; without the
# option nothing after T.
detail --checks --xlsx "$tmp/on.xlsx" >/dev/null
detail --xlsx "$tmp/off.xlsx" >/dev/null
py=/usr/bin/python3; [ -x "$py" ] || py=python3  # the distribution's, with openpyxl
cells() {
    "$py" - "$1" <<'PY'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Sheet1"]
area = ws.print_area if isinstance(ws.print_area, str) else ",".join(ws.print_area)
print(area.split("!")[-1])
for r in (13, 14, 15, 16):
    print(ws.cell(r, 21).value or "")
print(ws["R15"].value)
PY
}
check "detail xlsx: check column" "\$A\$1:\$U\$16
规范校核
雨水管道满流流速${v1}m/s，应≥0.75m/s（GB 50014-2021 第5.2.7条第2款）
非金属管道流速${v2}m/s，应≤5m/s（GB 50014-2021 第5.2.5条第2款）

$v2" "$(cells "$tmp/on.xlsx")"
check "detail xlsx: without checks" "\$A\$1:\$T\$16




$v2" "$(cells "$tmp/off.xlsx")"

finish
