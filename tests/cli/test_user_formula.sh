# End-to-end runs of user-formula add, modify and delete on a temporary program folder:
# the ids, the lines written and their encoding, the refusals, and the formulas and the
# calculation that read the file afterwards. The checks do not depend on which formulas the
# shipped database holds.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file="$dir/自定义暴雨强度公式.txt"
gbk() { iconv -f UTF-8 -t GBK; }
json_get() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval('d'+sys.argv[1]))" "$1"; }
uf() { "$CLI" user-formula "$@" --program-folder "$dir"; }
params=(--a1 2001 --c 0.811 --b 8 --n 0.711)

# The first add creates the file (GBK, CR LF) with 50001.
check "first add" '{"id":50001}' "$(uf add --province 测试省 --city 甲市 "${params[@]}" --json)"
check "file created" "$(printf '50001|测试省|甲市|4369|2001|0.811||8|0.711\r\n' | gbk | od -An -tx1)" "$(od -An -tx1 < "$file")"

# The formula is listed for its city and used by the calculation.
out=$("$CLI" formulas 测试省 甲市 --program-folder "$dir" --json)
check "listed" "公式一 自定义" "$(json_get "['entries'][0]['text']" <<<"$out")"
report=$("$CLI" calc --province 测试省 --city 甲市 --area 1000 --program-folder "$dir" --json | json_get "['report']")
check "used by the calculation" 1 "$(grep -c 'q=2001(1+0.811lgP)/(t+8)^0.711' <<<"$report")"

# The gap rule, type codes, and what a comment or deletion line holds does not count.
printf '%s\r\n' '// 50002|注释' '' '50001|测试省|甲市|4369|1|1||1|1' '0|50002' '50003|测试省|乙市|4369|1|1||1|1' | gbk > "$file"
check "gap taken" "id: 50002" "$(uf add --province 测试省 --city 乙市 --unit mm/h --style 2 --log ln "${params[@]}")"
check "mm/h style two ln line" "50002|测试省|乙市|8754|2001||0.811|8|0.711" "$(iconv -f GBK -t UTF-8 "$file" | tail -n 1 | tr -d '\r')"
check "next after the gap" "id: 50004" "$(uf add --province 测试省 --city 乙市 "${params[@]}")"

# Modify removes every line of the id and appends; comments and blanks stay.
check "modify" '{"id":50001}' "$(uf modify --id 50001 --province 测试省 --city 甲市 --a1 3000 --c 0.7 --b 9 --n 0.6 --json)"
expected=$(printf '%s\n' '// 50002|注释' '' '0|50002' '50003|测试省|乙市|4369|1|1||1|1' \
    '50002|测试省|乙市|8754|2001||0.811|8|0.711' '50004|测试省|乙市|4369|2001|0.811||8|0.711' \
    '50001|测试省|甲市|4369|3000|0.7||9|0.6')
check "after modify" "$expected" "$(iconv -f GBK -t UTF-8 "$file" | tr -d '\r')"

# Delete: a user formula's line goes; database ids go on the first deletion line.
check "delete user formula" "id: 50003" "$(uf delete --id 50003)"
check "delete 123" '{"id":123}' "$(uf delete --id 123 --json)"
uf delete --id 456 > /dev/null
check "deletion line" "0|50002|123|456" "$(iconv -f GBK -t UTF-8 "$file" | sed -n 3p | tr -d '\r')"
check "comment and blank kept" "// 50002|注释||" "$(iconv -f GBK -t UTF-8 "$file" | head -n 2 | tr -d '\r' | tr '\n' '|')"

# A new file gets the deletion line "0|id".
rm "$file"
uf delete --id 123 > /dev/null
check "first deletion" "$(printf '0|123\r\n' | od -An -tx1)" "$(od -An -tx1 < "$file")"

# A UTF-8 file with a byte-order mark is written back as one.
printf '\xEF\xBB\xBF// 注释\n50001|测试省|甲市|4369|1|1||1|1\n' > "$file"
uf add --province 测试省 --city 丙市 "${params[@]}" > /dev/null
check "BOM kept" "efbbbf" "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')"
check "UTF-8 line appended with LF" "50002|测试省|丙市|4369|2001|0.811||8|0.711" "$(tail -n 1 "$file")"

# A database formula modified: the user line replaces its row, at the end of the list.
found=no
for p in $("$CLI" provinces --json | json_get "['names']" | tr -d "[]',"); do
    city=$("$CLI" cities "$p" --json | json_get "['names'][0]")
    out=$("$CLI" formulas "$p" "$city" --json)
    [ "$(json_get "['modify_enabled']" <<<"$out")" == True ] || continue
    [ "$(json_get "['entries'].__len__()" <<<"$out")" -ge 2 ] || continue
    id=$(json_get "['entries'][0]['id']" <<<"$out")
    rm -f "$file"
    uf modify --id "$id" --province "$p" --city "$city" "${params[@]}" > /dev/null
    after=$("$CLI" formulas "$p" "$city" --program-folder "$dir" --json)
    check "modified database formula last" "$id 自定义" \
        "$(json_get "['entries'][-1]['id']+' '+d['entries'][-1]['title']" <<<"$after")"
    check "listed once" 1 "$(json_get "['entries'].__str__().count(\"'id': '$id'\")" <<<"$after")"
    found=yes
    break
done
check "a city with two formulas to modify" yes "$found"

# 适用范围 and 出处 are kept as fields 10 and 11 (quoted when they hold "|") and printed with
# the formula in the report.
rm -f "$file"
uf add --province 测试省 --city 丁市 "${params[@]}" --scope 丁市全境 --source '丁市气象局2020|第3页' > /dev/null
check "area and source stored" '50001|测试省|丁市|4369|2001|0.811||8|0.711|丁市全境|"丁市气象局2020|第3页"' \
    "$(iconv -f GBK -t UTF-8 "$file" | tr -d '\r')"
report=$("$CLI" calc --province 测试省 --city 丁市 --area 1000 --program-folder "$dir" --json | json_get "['report']")
check "source in the report" 1 "$(grep -c '公式出处：丁市气象局2020|第3页' <<<"$report")"
check "area in the report" 1 "$(grep -c '适用地区：丁市全境' <<<"$report")"

# A free-form formula: 武汉 2013 (id 21003) stored as the dialog stores it unchanged, and
# calculated: P 2, t 10: 885·(1+1.58·lg 2.66)/16.37^0.604 = 1479.112/5.41116 = 273.348 L/s·ha.
rm -f "$file"
check "free form stored" "id: 21003" "$(uf modify --id 21003 --province 湖北 --city 武汉 --style free \
    --c '885*(1+1.58*lg(P+0.66))' --b '(t+6.37)^0.604')"
check "free-form line" "21003|湖北|武汉|17|@|885*(1+1.58*lg(P+0.66))|(t+6.37)^0.604||" "$(iconv -f GBK -t UTF-8 "$file" | tr -d '\r')"
out=$("$CLI" formulas 湖北 武汉 --program-folder "$dir" --json)
k=$(json_get "['entries'].__len__()" <<<"$out")
check "free form listed last" "21003" "$(json_get "['entries'][-1]['id']" <<<"$out")"
report=$("$CLI" calc --province 湖北 --city 武汉 --formula "$k" --P 2 --t 10 --area 1000 --program-folder "$dir" --json | json_get "['report']")
check "free form calculated" yes "$(grep -q '273\.348' <<<"$report" && echo yes)"

# Refusals: nothing is written, exit 1 with the product's message.
printf '// 保留\r\n' | gbk > "$file"
cp "$file" "$dir/before"
err=$(uf add --province '测|试' --city 甲市 "${params[@]}" 2>&1 >/dev/null); rc=$?
check "bar refused" "1 出错：[省/直辖市]中不能包含“|”或换行，请检查！" "$rc $err"
err=$(uf add --province 测试省 --city 甲市 --a1 2001 --c 0.8 --b '"8' --n 0.7 2>&1 >/dev/null); rc=$?
check "quote refused" "1 出错：[b]不能以双引号开头，请检查！" "$rc $err"
err=$(uf add --province 测试省 --city 甲市 --unit mm/min --a1 ' ' --c 0.8 --b 8 --n 0.7 2>&1 >/dev/null); rc=$?
check "empty refused with the unit's hint" "1 出错：[A1]数值有误，请检查！" "$rc $err"
err=$(uf add --province 测试省 --city 甲市 --a1 abc --c 0.8 --b 8 --n 0.7 2>&1 >/dev/null); rc=$?
check "no number refused" "1 出错：[167A1]不是数值或可计算的表达式，请检查！" "$rc $err"
err=$(uf add --province 测试省 --city 甲市 --style free --c 885 --b '(t+6' 2>&1 >/dev/null); rc=$?
check "open bracket refused" "1 出错：[分母]不是数值或可计算的表达式，请检查！" "$rc $err"
uf add --province 한국 --city 甲市 "${params[@]}" > /dev/null 2>&1; rc=$?
check "no GBK form" 1 "$rc"
check "file unchanged" "" "$(cmp "$file" "$dir/before")"

# Wrong usage.
uf modify --province 测试省 > /dev/null 2>&1; check "modify needs --id" 2 "$?"
uf add --id 50001 > /dev/null 2>&1; check "add takes no --id" 2 "$?"
uf rename --id 1 > /dev/null 2>&1; check "unknown action" 2 "$?"
finish
