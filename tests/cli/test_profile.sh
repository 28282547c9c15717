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
finish
