#!/bin/bash
# pluvora-cli idf on the shipped data: every point of the table, the CSV and the JSON against
# what `calc` prints for the same city, P and t; the formula stretches of an automatic-choice
# city, a missing point, bad lists and wrong usage.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# q as calc prints it (its report line), or "" when calc gives none.
calc_q() {  # calc_q PROVINCE CITY P t [calc options]
    "$CLI" calc --province "$1" --city "$2" --mode 3 --area 1000 --P "$3" --t "$4" "${@:5}" --program-folder "$tmp" 2>/dev/null |
        sed -n 's/.*暴雨强度 \?q = \([^(]*\)(L\/S\.ha).*/\1/p'
}
# calc's selected formula entry.
calc_entry() {
    "$CLI" calc --province "$1" --city "$2" --mode 3 --area 1000 --P "$3" --t "$4" --program-folder "$tmp" --json |
        python3 -c 'import json,sys; print(json.load(sys.stdin)["formula_entry"])'
}

# The CSV of three cities, cell by cell against calc: 长沙 (formula by P, none for P = 1),
# 深圳(西部) (table for whole P and t, formula beyond), 北京 (formula by t).
for city in "湖南 长沙 1,2,10,11 5,60" "广东 深圳(西部) 3,5,7 10,200" "北京 北京 2,5 5,6"; do
    read -r province name Ps ts <<<"$city"
    csv=$("$CLI" idf --province "$province" --city "$name" --P "$Ps" --t "$ts" --csv --program-folder "$tmp")
    check "$name csv exit" 0 $?
    check "$name csv header" "t(min),P=${Ps//,/,P=}" "$(head -n 1 <<<"$csv")"
    IFS=, read -r -a P <<<"$Ps"
    row=1
    for t in ${ts//,/ }; do
        row=$((row + 1))
        IFS=, read -r -a cells <<<"$(sed -n "${row}p" <<<"$csv"),"
        check "$name t=$t" "$t" "${cells[0]}"
        for i in "${!P[@]}"; do
            check "$name P=${P[$i]} t=$t" "$(calc_q "$province" "$name" "${P[$i]}" "$t")" "${cells[$((i + 1))]}"
        done
    done
done

# The readable table: its title, header and the row of t = 60 for 长沙 with the missing point.
out=$("$CLI" idf --province 湖南 --city 长沙 --P 1,2,11 --t 5,60 --program-folder "$tmp")
check "table title" "暴雨强度曲线 — 湖南 长沙  q (L/s.ha)" "$(sed -n 1p <<<"$out")"
check "table header" "t(min) P=1年 P=2年 P=11年" "$(sed -n 2p <<<"$out" | tr -s ' ')"
check "table row" "60 - $(calc_q 湖南 长沙 2 60) $(calc_q 湖南 长沙 11 60)" "$(sed -n 4p <<<"$out" | tr -s ' ' | sed 's/ $//')"
check "missing stretch" "P=1年：t=5～60分钟 无数值（没有对应的公式）" "$(grep '^P=1年' <<<"$out")"
check "formula stretch P=2" "P=2年：t=5～60分钟 $(calc_entry 湖南 长沙 2 60)" "$(grep '^P=2年' <<<"$out")"
check "formula stretch P=11" "P=11年：t=5～60分钟 $(calc_entry 湖南 长沙 11 60)" "$(grep '^P=11年' <<<"$out")"

# JSON: q to the last digit as calc's record, the formula per point, the missing reason.
json=$("$CLI" idf --province 北京 --city 北京 --P 1,5 --t 5,6 --json --program-folder "$tmp")
point() { python3 -c "import json,sys; s=json.load(sys.stdin)['series'][$1]['points'][$2]; print(s.get('$3'))" <<<"$json"; }
calc_json() {
    "$CLI" calc --province 北京 --city 北京 --mode 3 --area 1000 --P "$1" --t "$2" --program-folder "$tmp" --json |
        python3 -c "import json,sys; print(json.load(sys.stdin)['$3'])"
}
check "json automatic" "True" "$(python3 -c 'import json,sys; print(json.load(sys.stdin)["automatic_choice"])' <<<"$json")"
check "json q P=5 t=6" "$(calc_json 5 6 A_暴雨强度_LSha)" "$(point 1 1 q)"
check "json formula P=5 t=5" "$(calc_json 5 5 formula_entry)" "$(point 1 0 formula)"
check "json formula P=5 t=6" "$(calc_json 5 6 formula_entry)" "$(point 1 1 formula)"
json=$("$CLI" idf --province 湖南 --city 长沙 --P 1 --t 5 --json --program-folder "$tmp")
check "json missing q" "None" "$(point 0 0 q)"
check "json missing reason" "没有对应的公式" "$(point 0 0 missing)"

# Bad lists: exit 1 with the product's message; wrong usage: exit 2.
err=$("$CLI" idf --province 湖南 --city 长沙 --t 5,0 --program-folder "$tmp" 2>&1 >/dev/null); rc=$?
check "t zero message" "出错：[降雨历时t]中的“0”须大于0，请检查！" "$err"
check "t zero status" 1 "$rc"
err=$("$CLI" idf --province 湖南 --city 长沙 --P 2,x --program-folder "$tmp" 2>&1 >/dev/null); rc=$?
check "P word message" "出错：[重现期P]中的“x”不是数值，请检查！" "$err"
check "P word status" 1 "$rc"
err=$("$CLI" idf --province 湖南 --city 长沙 --P "" --program-folder "$tmp" 2>&1 >/dev/null); rc=$?
check "P empty message" "出错：[重现期P]没有数值，请输入以逗号分隔的数值！" "$err"
check "P empty status" 1 "$rc"
"$CLI" idf --province 湖南 --city 长沙 --csv --json --program-folder "$tmp" >/dev/null 2>&1
check "csv with json status" 2 "$?"
# --formula picks an entry of a city without automatic choice, as calc does; beyond the list is wrong usage.
check "formula 2" "$(calc_q 湖北 武汉 5 10 --formula 2)" \
    "$("$CLI" idf --province 湖北 --city 武汉 --P 5 --t 10 --formula 2 --csv --program-folder "$tmp" | sed -n 2p | cut -d, -f2)"
"$CLI" idf --province 湖北 --city 武汉 --formula 3 --program-folder "$tmp" >/dev/null 2>&1
check "formula beyond the list status" 2 "$?"
"$CLI" idf --province 湖南 >/dev/null 2>&1
check "no city status" 2 "$?"
finish
