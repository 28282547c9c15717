# End-to-end runs of the commands eval and formula.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

value() { awk -v k="$1:" -v d="$2" '$1 == k { printf "%.*f", d, $2 }'; }
field() { awk -v k="$1:" '$1 == k { sub(/^[^:]*: ?/, ""); print }'; }

# eval: value, JSON, errors with exit status 1 and the message on stderr, usage errors 2.
check "eval priorities" "value: 14" "$("$CLI" eval '2+3*4')"
check "eval leading sign json" '{"value":-5}' "$("$CLI" eval -5 --json)"
check "eval worked example" 403.594 "$("$CLI" eval '2011*(1+0.811*(10g5))/(10+8)^(0.711)' | value value 3)"
err=$("$CLI" eval '(2+3' 2>&1 >/dev/null); rc=$?
check "eval unmatched ( message" "无法识别的数值!" "$err"
check "eval unmatched ( status" 1 "$rc"
err=$("$CLI" eval '' 2>&1 >/dev/null); rc=$?
check "eval empty message" "无效的表达式" "$err"
check "eval empty status" 1 "$rc"
err=$("$CLI" eval '10g0' 2>&1 >/dev/null); rc=$?
check "eval ln 0 message" "浮点运算除以零（Floating point division by zero）" "$err"
check "eval ln 0 status" 1 "$rc"
"$CLI" eval >/dev/null 2>&1; check "eval without expression status" 2 "$?"

# formula: the worked q-formula and its intensity at P = 5, t = 10.
out=$("$CLI" formula --type 4369 --a1 2011 --c 0.811 --b 8 --n 0.711 --P 5 --t 10)
check "display" "q=2011(1+0.811lgP)/(t+8)^0.711 (L/s.ha)" "$(field display <<<"$out")"
check "calc" "2011*(1+0.811*(10gP))/(t+8)^(0.711)" "$(field calc <<<"$out")"
check "labels" "q=|2011(1+0.811lgP)|(t+8)|0.711|(L/s.ha)" \
    "$(for k in left top bottom1 bottom2 right; do field $k <<<"$out"; done | paste -sd'|')"
check "q L/s.ha" 403.6 "$(value q_Lsha 1 <<<"$out")"
check "i mm/min" 2.422 "$(value i_mmmin 3 <<<"$out")"
check "i mm/h" 145.3 "$(value i_mmh 1 <<<"$out")"

# JSON: the keys in order, a signed b, C "0" short form, no intensity without P and t.
json=$("$CLI" formula --type 4369 --a1 1600 --c 0 --b=-2 --n 0.7 --json)
check "json short form" '{"display":"q=1600/(t-2)^0.7 (L/s.ha)","calc":"1600/(t-2)^(0.7)","left":"q=","top":"1600","bottom1":"(t-2)","bottom2":"0.7","right":"(L/s.ha)"}' "$json"

# A free-form formula in mm/min giving 1.5 is 250 L/s.ha and 90 mm/h.
out=$("$CLI" formula --type 34 --a1 @ --c 1.5 --a1c 1 --P 2 --t 5)
check "mm/min to q" 250.000 "$(value q_Lsha 3 <<<"$out")"
check "mm/min to mm/h" 90.000 "$(value i_mmh 3 <<<"$out")"

# An evaluation error of the built text is exit 1; wrong usage is exit 2.
err=$("$CLI" formula --type 8738 --a1 10.5 --a1c 8.2 --b=-2 --n 0.75 --P 5 --t 10 2>&1 >/dev/null); rc=$?
check "style two signed b message" "表达式有误：运算符缺少运算数（Unbalanced stack or queue operation）" "$err"
check "style two signed b status" 1 "$rc"
"$CLI" formula --type 4369 --a1 2011 --P 5 >/dev/null 2>&1; check "P without t status" 2 "$?"
"$CLI" formula --a1 2011 >/dev/null 2>&1; check "missing type status" 2 "$?"
"$CLI" formula --type 4369 --a1 2011 --q 1 >/dev/null 2>&1; check "unknown option status" 2 "$?"
finish
