#!/bin/bash
# pluvora-cli calc on the shipped data: the Shenzhen 2024 look-up table (central basin) and
# the Guangzhou 2022 single-return-period formula (central districts), input and
# calculation errors, line ends and the JSON fields.
source "$(dirname "$0")/lib.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Shenzhen (central basin), P = 5, t = 10: looked up directly, 424.277 L/s·ha.
out=$("$CLI" calc --province 广东 --city "深圳(中部)" --mode 3 --P 5 --t 10 --area 10000 --program-folder "$tmp")
check "shenzhen exit" 0 $?
check "shenzhen heading" "计算过程：" "$(sed -n 1p <<<"$out")"
check "shenzhen query" "依据重现期P=5年，降雨历时t=10分钟进行数据库查询……" "$(sed -n 2p <<<"$out")"
check "shenzhen found" "在数据库中查询到广东-深圳(中部)暴雨强度：424.277 (L/s.ha)" "$(sed -n 3p <<<"$out")"
check "shenzhen q line" "        暴雨强度 q = 424.277(L/S.ha) = 153(mm/H)" "$(grep '暴雨强度 q' <<<"$out")"
check "shenzhen flow" "      = 1*0.65*424.277*10000/10000 = 275.78(L/s)" "$(grep '^      = ' <<<"$out")"
# The looked-up intensity sizes the pipe as a formula's would: 275.78 L/s in 钢筋混凝土管
# (n 0.013) at 5‰ full needs d600 (d500 carries 0.19635·0.125^(2/3)·0.0707/0.013 = 267.0 L/s;
# d600 carries 0.28274·0.15^(2/3)·0.0707/0.013 = 434.17 L/s at 1.54 m/s).
check "shenzhen pipe" "  最小管径 = d600        排水能力 = 434.17(L/s)   流速 = 1.54(m/s)" "$(grep '最小管径' <<<"$out")"
# P = 5.9 and t = 10.7 are cut to 5 and 10: the same value.
out=$("$CLI" calc --province 广东 --city "深圳(中部)" --mode 3 --P 5.9 --t 10.7 --area 10000 --program-folder "$tmp")
check "shenzhen cut" "在数据库中查询到广东-深圳(中部)暴雨强度：424.277 (L/s.ha)" "$(sed -n 3p <<<"$out")"
json=$("$CLI" calc --province 广东 --city "深圳(中部)" --mode 3 --P 5 --t 10 --area 10000 --program-folder "$tmp" --json)
check "shenzhen entry" "直接查表" "$(python3 -c 'import json,sys; print(json.load(sys.stdin)["formula_entry"])' <<<"$json")"
check "shenzhen display" "" "$(python3 -c 'import json,sys; print(json.load(sys.stdin)["display"])' <<<"$json")"

# Guangzhou (central districts), P = 5, t = 10, outdoor estimate: the 2022 P=5 formula.
json=$("$CLI" calc --province 广东 --city "广州(中心城区)" --mode 3 --P 5 --t 10 --area 10000 --program-folder "$tmp" --json)
check "guangzhou exit" 0 $?
field() { python3 -c "import json,sys; v=json.load(sys.stdin)[sys.argv[1]]; print(round(v,$2) if isinstance(v,float) else v)" "$1" <<<"$json"; }
check "guangzhou display" "q=14788.685/(t+31.311)^0.928 (L/s.ha)" "$(field display 0)"
check "guangzhou q" "467.973" "$(field A_暴雨强度_LSha 3)"
check "guangzhou total" "304.18" "$(field A_总雨水流量_ls 2)"
check "guangzhou P" "5" "$(field A_重现期 1)"
check "guangzhou entry has P=5" "yes" "$(field formula_entry 0 | grep -q 'P=5' && echo yes)"
check "guangzhou report lines" "        暴雨强度 q = 467.973(L/S.ha) = 168(mm/H)" \
    "$(python3 -c 'import json,sys; print(json.load(sys.stdin)["report"])' <<<"$json" | grep '暴雨强度 q')"

# Line ends: LF by default, CR LF with --crlf.
lf=$("$CLI" calc --province 广东 --city "广州(中心城区)" --mode 3 --area 500 --program-folder "$tmp" | od -An -c | grep -c '\\r')
check "lf only" 0 "$lf"
cr=$("$CLI" calc --province 广东 --city "广州(中心城区)" --mode 3 --area 500 --program-folder "$tmp" --crlf | head -n 1 | od -An -c | tr -s ' ' | tail -c 7)
check "crlf" "\\r \\n" "$(echo $cr)"

# Input errors: exit 1, the balloon text on stderr, nothing on stdout.
err=$("$CLI" calc --province 广东 --city "广州(中心城区)" --area 0 --program-folder "$tmp" 2>&1 >/dev/null)
check "area 0 exit" 1 $?
check "area 0 text" "出错：[汇水面积F]数值有误，请检查！" "$err"
out=$("$CLI" calc --province 广东 --city "广州(中心城区)" --mode 3 --t abc --area 10 --program-folder "$tmp" 2>/dev/null)
check "t text exit" 1 $?
check "t text stdout" "" "$out"
err=$("$CLI" calc --province 广东 --city "广州(中心城区)" --mode 3 --material 梯形明沟 --slope 0 --area 10 --program-folder "$tmp" 2>&1 >/dev/null)
check "channel slope name" "出错：[明沟坡度(‰)]数值有误，请检查！" "$err"

# A user formula whose coefficient is no number is not listed; the message names its line and field.
printf '50001|测试省|测试城|4369|abc|0||1|1\r\n' | iconv -f UTF-8 -t GBK > "$tmp/自定义暴雨强度公式.txt"
out=$("$CLI" calc --province 测试省 --city 测试城 --area 100 --program-folder "$tmp" 2>"$tmp/err")
check "calc error exit" 1 $?
check "calc error text" '[测试省-测试城] 共包括0个公式；自定义暴雨强度公式.txt第1行第5栏(a1)"abc"不是数值或可计算的表达式，自定义公式50001未列出' "$(cat "$tmp/err")"
check "calc error nothing computed" "" "$out"
# A user formula without a style bit makes no formula: refused with its line.
printf '// 注释\r\n50001|测试省|测试城|17|1|0||1|1\r\n' | iconv -f UTF-8 -t GBK > "$tmp/自定义暴雨强度公式.txt"
out=$("$CLI" calc --province 测试省 --city 测试城 --area 100 --program-folder "$tmp" 2>"$tmp/err")
check "type without style exit" 1 $?
check "type without style text" '出错：自定义暴雨强度公式.txt第2行：自定义公式50001的类型"17"不是有效的公式类型，请检查自定义暴雨强度公式.txt！' "$(cat "$tmp/err")"

# Usage errors: exit 2.
"$CLI" calc --province 广东 --city "广州(中心城区)" --program-folder "$tmp" >/dev/null 2>&1
check "area required" 2 $?
"$CLI" calc --province 广东 --city "广州(中心城区)" --area 1 --formula 99 --program-folder "$tmp" >/dev/null 2>&1
check "formula out of range" 2 $?

# --formula K counts the formulas the selector lists, with and without the 总公式 filter
# (the filter drops the "临时" entry, which names no formula): the last formula is
# selectable, the next is wrong usage.
formula_count() {  # formula_count [--main-only]: the entries of 北京 that name a formula
    "$CLI" formulas 北京 北京 "$@" --program-folder "$tmp" --json |
        python3 -c 'import json,sys; print(sum(1 for e in json.load(sys.stdin)["entries"] if e["id"] is not None))'
}
last_formula() {
    "$CLI" formulas 北京 北京 "$@" --program-folder "$tmp" --json |
        python3 -c 'import json,sys; e=[e for e in json.load(sys.stdin)["entries"] if e["id"] is not None][-1]; print(e["text"], e["display"])'
}
for filter in "" --main-formula-only; do
    listed=(); [ -n "$filter" ] && listed=(--main-only)
    n=$(formula_count "${listed[@]}")
    json=$("$CLI" calc --province 北京 --city 北京 --mode 3 --area 1000 $filter --formula "$n" --program-folder "$tmp" --json)
    check "last formula ${filter:-unfiltered}: exit" 0 $?
    # Unfiltered, 北京 chooses its formula by P and t whatever the entry; with the filter
    # the entry is the formula calculated.
    [ -n "$filter" ] && check "last formula $filter: calculated" "$(last_formula "${listed[@]}")" \
        "$(python3 -c 'import json,sys; d=json.load(sys.stdin); print(d["formula_entry"], d["display"])' <<<"$json")"
    "$CLI" calc --province 北京 --city 北京 --mode 3 --area 1000 $filter --formula $((n + 1)) --program-folder "$tmp" >/dev/null 2>&1
    check "one beyond the last ${filter:-unfiltered}" 2 $?
done

finish
