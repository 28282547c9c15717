# End-to-end runs of the commands pipe, channel and round.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C

# value KEY DECIMALS: the value of KEY in the readable output on stdin, rounded.
value() { awk -v k="$1:" -v d="$2" '$1 == k { printf "%.*f", d, $2 }'; }
field() { awk -v k="$1:" '$1 == k { sub(/^[^:]*: /, ""); print }'; }

# 110 mm, n 0.009, 10 per mille: full and 0.8 full.
out=$("$CLI" pipe --diameter 110 --roughness 0.009 --slope 10 --fill 1)
check "pipe full velocity" 1.0123 "$(value velocity_ms 4 <<<"$out")"
check "pipe full flow L/s" 9.6203 "$(value flow_ls 4 <<<"$out")"
check "pipe full radius d/4" 0.0275 "$(value radius_m 4 <<<"$out")"
out=$("$CLI" pipe --diameter 110 --roughness 0.009 --slope 10 --fill 0.8)
check "pipe 0.8 velocity" 1.1538 "$(value velocity_ms 4 <<<"$out")"
check "pipe 0.8 flow L/s" 9.4035 "$(value flow_ls 4 <<<"$out")"

# The channel tool's defaults: rectangle B 0.40, n 0.013, i 0.005, h 0.20.
out=$("$CLI" channel --width 0.40 --roughness 0.013 --gradient 0.005 --depth 0.20)
check "channel defaults L/s" 93.75 "$(value flow_ls 2 <<<"$out")"
check "channel defaults m3/h" 337.50 "$(value flow_m3h 2 <<<"$out")"
check "channel defaults velocity" 1.17 "$(value velocity_ms 2 <<<"$out")"
out=$("$CLI" channel --width 0.40 --roughness 0.013 --gradient 0.005 --side-slope 2.00 --depth 0.20)
check "trapezoid L/s" 215.95 "$(value flow_ls 2 <<<"$out")"
check "trapezoid m3/h" 777.43 "$(value flow_m3h 2 <<<"$out")"

# Depth for 10 L/s.
json=$("$CLI" channel --width 0.40 --roughness 0.013 --gradient 0.005 --flow 10 --json)
check "depth json" '{"depth_m":0.043,"velocity_ms":0.586' "${json:0:36}"
check "depth steps" '"steps":43}' "${json: -11}"
out=$("$CLI" channel --width 0.40 --roughness 0.013 --gradient 0.005 --side-slope 2 --flow 10)
check "trapezoid depth" 0.039 "$(field depth_m <<<"$out")"

# A flow beyond 1000 m of depth: the tool's message, exit 1.
err=$("$CLI" channel --width 0.40 --roughness 0.013 --gradient 0.005 --flow 1e9 2>&1 >/dev/null); rc=$?
check "too deep exit" 1 "$rc"
check "too deep message" "有效水深大于1000m，取消计算" "$err"

# Input checks in the tool's wording.
err=$("$CLI" channel --width 0 --roughness 0.013 --gradient 0.005 --depth 0.2 2>&1 >/dev/null); rc=$?
check "zero width exit" 1 "$rc"
check "zero width message" "出错：[沟宽]数值有误，请检查！" "$err"
err=$("$CLI" pipe --diameter 110 --roughness 0 --slope 10 --fill 1 2>&1 >/dev/null); rc=$?
check "zero roughness exit" 1 "$rc"
check "zero roughness message" "出错：[粗糙系数]数值有误，请检查！" "$err"

# Wrong usage: exit 2.
"$CLI" channel --width 0.4 --roughness 0.013 --gradient 0.005 >/dev/null 2>&1; check "neither depth nor flow" 2 "$?"
"$CLI" channel --width 0.4 --roughness 0.013 --gradient 0.005 --depth 0.2 --flow 10 >/dev/null 2>&1; check "both depth and flow" 2 "$?"
"$CLI" pipe --diameter 110 --roughness 0.009 --slope 10 >/dev/null 2>&1; check "pipe without fill" 2 "$?"
"$CLI" round --decimals 2 abc >/dev/null 2>&1; check "round of no number" 2 "$?"

# Rounding and number texts.
check "round 0.125" '{"round_half_up":0.13,"fixed":"0.13","general":"0.125"}' "$("$CLI" round --decimals 2 0.125 --json)"
check "round 2.5" '{"round_half_up":3,"fixed":"3","general":"2.5"}' "$("$CLI" round --decimals 0 2.5 --json)"
check "fixed 2" "2.000" "$("$CLI" round --decimals 3 2 | field fixed)"
check "fixed 0.04" "0.0" "$("$CLI" round --decimals 1 0.04 | field fixed)"
check "general 0.40" "0.4" "$("$CLI" round --decimals 2 0.40 | field general)"
check "general 0.00001" "0.00001" "$("$CLI" round --decimals 2 0.00001 | field general)"
check "general 1e-6" "1E-6" "$("$CLI" round --decimals 2 0.000001 | field general)"

finish
