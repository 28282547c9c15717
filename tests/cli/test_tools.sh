# End-to-end runs of the pipe optimisation tool's commands pipe-size and pipe-slope. The
# expected figures come from the pipe command (the full-pipe capacity of one diameter).
source "$(dirname "$0")/lib.sh"
export LC_ALL=C

field() { awk -v k="$1:" '$1 == k { sub(/^[^:]*: /, ""); print }'; }
# capacity D SLOPE N: full-pipe flow in L/s of a calculation diameter.
capacity() { "$CLI" pipe --diameter "$1" --slope "$2" --roughness "$3" --fill 1 | field flow_ls; }
lt() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? "yes" : "no" }'; }
fixed2() { awk -v a="$1" 'BEGIN { printf "%.2f", a }'; }

# 塑料管 of the shipped catalogue: dn110 (inner 103.6), dn125 (inner 118.6), n 0.009.
out=$("$CLI" pipe-size --material 塑料管 --flow 10 --slope 10 --inner)
check "size: 103.6 mm is too small" yes "$(lt "$(capacity 103.6 10 0.009)" 10)"
check "size: 118.6 mm carries 10 L/s" no "$(lt "$(capacity 118.6 10 0.009)" 10)"
check "size: diameter" dn125 "$(field diameter <<<"$out")"
q=$(capacity 118.6 10 0.009)
check "size: answer" "管径：dn125；排水能力：$(fixed2 "$q")L/s($(fixed2 "$(awk -v q="$q" 'BEGIN { print q * 3.6 }')")m3/h)" \
    "$(field answer <<<"$out")"
# By nominal diameter 110 mm carries 9.62 L/s: still dn125.
out=$("$CLI" pipe-size --material 塑料管 --flow 9.6 --slope 10)
check "size by nominal: dn110 carries 9.6" dn110 "$(field diameter <<<"$out")"
check "size by nominal: calculation diameter" 110 "$(field calc_diameter_mm <<<"$out")"

# The slope for dn110 (inner) and 10 L/s: the first whole slope from 2 that carries it.
out=$("$CLI" pipe-slope --material 塑料管 --diameter 110 --flow 10 --inner)
s=$(field slope_permille <<<"$out")
check "slope: one less is too little" yes "$(lt "$(capacity 103.6 $((s - 1)) 0.009)" 10)"
check "slope: found slope carries it" no "$(lt "$(capacity 103.6 "$s" 0.009)" 10)"
check "slope: text" "$s.00" "$(field slope <<<"$out")"
q=$(capacity 103.6 "$s" 0.009)
answer="坡度：$s.00‰；排水能力：$(fixed2 "$q")L/s($(fixed2 "$(awk -v q="$q" 'BEGIN { print q * 3.6 }')")m3/h)"
check "slope: answer" "$answer" "$(field answer <<<"$out")"
json=$("$CLI" pipe-slope --material 塑料管 --diameter 110 --flow 10 --inner --json)
check "slope json" "{\"answer\":\"$answer\",\"slope\":\"$s.00\"," "${json%%\"slope_permille*}"

# The tool's messages, exit 1.
err=$("$CLI" pipe-size --material 塑料管 --flow 1000 --slope 1 2>&1 >/dev/null); rc=$?
check "too little slope exit" 1 "$rc"
check "too little slope message" "坡度太小，没有相应的管径，请增大坡度或选择其它管道材质" "$err"
err=$("$CLI" pipe-slope --material 塑料管 --diameter 75 --flow 100 2>&1 >/dev/null); rc=$?
check "velocity limit exit" 1 "$rc"
check "velocity limit message" "管径太小，超出流速限制：金属管10m/s;非金属管5m/s" "$err"
err=$("$CLI" pipe-size --material 塑料管 --flow 0 --slope 10 2>&1 >/dev/null)
check "zero flow" "出错：[雨水流量]数值有误，请检查！" "$err"
err=$("$CLI" pipe-size --material 塑料管 --flow 10 --slope abc 2>&1 >/dev/null)
check "slope no number" "出错：[管道坡度]数值有误，请检查！" "$err"
err=$("$CLI" pipe-size --material 无此管 --flow 10 --slope 10 2>&1 >/dev/null); rc=$?
check "unknown material" "1 没有找到管材：无此管" "$rc $err"
err=$("$CLI" pipe-slope --material 塑料管 --diameter 111 --flow 10 2>&1 >/dev/null); rc=$?
check "diameter not in the list" "1 管材[塑料管]没有管径111" "$rc $err"
"$CLI" pipe-size --material 塑料管 --flow 10 >/dev/null 2>&1; check "size without slope" 2 "$?"
"$CLI" pipe-slope --material 塑料管 --flow 10 >/dev/null 2>&1; check "slope without diameter" 2 "$?"

# A custom material (GBK file in the program folder) with a diameter stored as 110.0: the
# answer names the diameter by its number text.
dir=$(mktemp -d); trap 'rm -rf "$dir"' EXIT
printf '[甲管]\r\nDiamter=110.0|160\r\nInnerDiamter=100|150\r\nPrefix=de\r\nCrudeRadio=0.01\r\nPipeType=塑料管\r\n' |
    iconv -f UTF-8 -t GBK >"$dir/自定义管道.ini"
out=$("$CLI" pipe-size --material 甲管 --flow 1 --slope 10 --inner --program-folder "$dir")
check "custom material diameter" de110 "$(field diameter <<<"$out")"
check "custom material inner" 100 "$(field calc_diameter_mm <<<"$out")"
out=$("$CLI" pipe-slope --material 甲管 --diameter 110.0 --flow 1 --program-folder "$dir")
check "custom material slope by 110.0" 110 "$(field nominal_diameter_mm <<<"$out")"

finish
