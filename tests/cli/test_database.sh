# End-to-end runs of the database commands: provinces, cities, formulas, initials,
# materials, material, riser and export-db, with user files in a temporary program folder.
# The checks do not depend on which formulas the shipped database holds.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
gbk() { iconv -f UTF-8 -t GBK; }
json_get() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval('d'+sys.argv[1]))" "$1"; }

# initials
check "initials Beijing" "key: BJ" "$("$CLI" initials 北京)"
check "initials Chongqing whole name" '{"key":"CQ"}' "$("$CLI" initials 重庆 --json)"
check "initials longer name" "key: ZQBB" "$("$CLI" initials 重庆北碚)"
check "initials brackets and ascii" "key: CSabc" "$("$CLI" initials '[测试]abc')"

# A user formula file (GBK, CR LF) adds a province with two cities; a deletion line.
printf '%s\r\n' '// 自定义公式' '' \
    '50001|测试省|甲市|4369|2001|0.811||8|0.711' \
    '50002| 测试省 | 甲市 |8466|40|0.7||9|0.6' \
    '50003|测试省|乙市|4369|1000|0.5||5|0.6' \
    '50004|测试省' \
    '0|50002' \
    '0|50001' | gbk > "$dir/自定义暴雨强度公式.txt"
cp "$dir/自定义暴雨强度公式.txt" "$dir/before.txt"

provinces=$("$CLI" provinces --program-folder "$dir" --json)
check "province listed once" 1 "$(json_get "['names'].count('测试省')" <<<"$provinces")"
check "province list sorted by initials" True \
    "$("$CLI" provinces --program-folder "$dir" --json | python3 -c "
import json,sys,subprocess
names=json.load(sys.stdin)['names']
keys=[json.loads(subprocess.run([sys.argv[1],'initials',n,'--json'],capture_output=True,text=True).stdout)['key'].upper() for n in names]
print(keys==sorted(keys))" "$CLI")"
check "cities of the user province" '{"names":["甲市","乙市"]}' "$("$CLI" cities 测试省 --program-folder "$dir" --json)"

out=$("$CLI" formulas 测试省 甲市 --program-folder "$dir" --json)
check "formulas notice" "[测试省-甲市] 共包括1个公式" "$(json_get "['notice']" <<<"$out")"
check "formulas entry" "公式一 自定义" "$(json_get "['entries'][0]['text']" <<<"$out")"
check "formulas id" 50001 "$(json_get "['entries'][0]['id']" <<<"$out")"
check "formulas display" "q=2001(1+0.811lgP)/(t+8)^0.711 (L/s.ha)" "$(json_get "['entries'][0]['display']" <<<"$out")"
check "formulas calc_type" 0 "$(json_get "['calc_type']" <<<"$out")"
check "formulas return periods" "[]" "$(json_get "['return_periods']" <<<"$out")"
check "user file untouched" "" "$(cmp "$dir/before.txt" "$dir/自定义暴雨强度公式.txt")"

"$CLI" formulas 测试省 丙市 --program-folder "$dir" >/dev/null 2>&1
check "unknown city status" 1 "$?"
"$CLI" cities 没有的省 --program-folder "$dir" >/dev/null 2>&1
check "unknown province status" 1 "$?"
"$CLI" cities --program-folder "$dir" >/dev/null 2>&1
check "missing province is a usage error" 2 "$?"

# A user formula file that is not valid text is reported, skipped and kept as it was.
printf '50001|\xff|x|1|1|1||1|1\r\n' > "$dir/自定义暴雨强度公式.txt"
cp "$dir/自定义暴雨强度公式.txt" "$dir/before.txt"
err=$("$CLI" provinces --program-folder "$dir" 2>&1 >/dev/null); rc=$?
check "unreadable user file still lists provinces" 0 "$rc"
check "unreadable user file is reported" 1 "$(grep -c 自定义暴雨强度公式.txt <<<"$err")"
check "unreadable user file untouched" "" "$(cmp "$dir/before.txt" "$dir/自定义暴雨强度公式.txt")"

# Materials: database rows, then the custom file's sections from the last to the first.
printf '%s\r\n' '[甲管]' 'Diamter=100|150' 'InnerDiamter=96|144' 'Prefix=dn' 'CrudeRadio=0.009' 'PipeType=塑料管' \
    '[乙管]' 'Diamter=100|1S0' 'InnerDiamter=96|144' | gbk > "$dir/自定义管道.ini"
materials=$("$CLI" materials --program-folder "$dir" --json)
check "custom materials last, last section first" "['乙管', '甲管']" "$(json_get "['names'][-2:]" <<<"$materials")"
check "material record" '{"name":"甲管","nominal_diameters":[100,150],"inner_diameters":[96,144],"prefix":"dn","roughness":0.009,"pipe_type":"塑料管"}' \
    "$("$CLI" material 甲管 --program-folder "$dir" --json)"
err=$("$CLI" material 乙管 --program-folder "$dir" 2>&1 >/dev/null); rc=$?
check "non-numeric diameter status" 1 "$rc"
check "non-numeric diameter message names it" 1 "$(grep -c '1S0' <<<"$err")"
check "the first bad entry by material, key and position" '出错：管材[乙管]的Diamter第2项"1S0"不是大于0的数值！' "$err"
err=$("$CLI" materials --program-folder "$dir" 2>&1 >/dev/null)
check "materials names the first bad custom entry" '自定义管道.ini中管材[乙管]的Diamter第2项"1S0"不是大于0的数值，请检查！' "$err"
printf '%s\r\n' '[丙管]' 'Diamter=100|150' 'InnerDiamter=96|nan' 'CrudeRadio=0.009' \
    '[丁管]' 'Diamter=100' 'InnerDiamter=96' 'CrudeRadio=0' | gbk > "$dir/自定义管道.ini"
err=$("$CLI" material 丙管 --program-folder "$dir" 2>&1 >/dev/null); rc=$?
check "not-a-number inner diameter status" 1 "$rc"
check "not-a-number inner diameter message" '出错：管材[丙管]的InnerDiamter第2项"nan"不是大于0的数值！' "$err"
err=$("$CLI" material 丁管 --program-folder "$dir" 2>&1 >/dev/null); rc=$?
check "zero roughness status" 1 "$rc"
check "zero roughness message" '出错：管材[丁管]的粗糙系数CrudeRadio"0"不是大于0的数值！' "$err"
"$CLI" material 没有的管 --program-folder "$dir" >/dev/null 2>&1
check "unknown material status" 1 "$?"

# Risers: a flow equal to a riser's capacity gives that riser; a larger one does not.
first=$(json_get "['names'][0]" <<<"$materials")
if r=$("$CLI" riser "$first" 0 --json); then
    cap=$(json_get "['capacity_ls']" <<<"$r")
    check "riser at its own capacity" "$r" "$("$CLI" riser "$first" "$cap" --json)"
    check "riser above capacity differs" 1 "$([ "$("$CLI" riser "$first" "$cap.01" --json 2>/dev/null)" != "$r" ] && echo 1)"
fi
"$CLI" riser "$first" 1e12 >/dev/null 2>&1
check "riser beyond every row status" 1 "$?"
"$CLI" riser "$first" abc >/dev/null 2>&1
check "riser bad flow is a usage error" 2 "$?"

# export-db writes the encrypted database: no plain SQLite header, whole pages.
"$CLI" export-db "$dir/storm.db" >/dev/null
check "export-db not plain" 0 "$(head -c 15 "$dir/storm.db" | grep -c 'SQLite format 3')"
size=$(stat -c %s "$dir/storm.db")
check "export-db whole pages" 0 "$((size % 1024))"
check "export-db not empty" 1 "$([ "$size" -gt 0 ] && echo 1)"
"$CLI" export-db "$dir/no-such-folder/x.db" >/dev/null 2>&1
check "export-db to a missing folder status" 1 "$?"

finish
