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
check "mode 3 lines" 4 "$(wc -l <<<"$section")"  # heading and three checks (the empty line ends the output)
check "mode 3 fill" " 雨水管道计算充满度 1.0 规定=1.0（满流） 满足 GB 50014-2021 第5.2.4条第2款" \
    "$(sed -n 2p <<<"$section" | tr -s ' ')"
check "mode 3 minimum" " 雨水管道满流流速 ${v}m/s 规定≥0.75m/s $(verdict "$v >= 0.75") GB 50014-2021 第5.2.7条第2款" \
    "$(sed -n 3p <<<"$section" | tr -s ' ')"
check "mode 3 maximum" " 非金属管道流速 ${v}m/s 规定≤5m/s $(verdict "$v <= 5") GB 50014-2021 第5.2.5条第2款" \
    "$(sed -n 4p <<<"$section" | tr -s ' ')"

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
check "json notes" "[]" "$(checks 'd["design_check_notes"]')"
check "json report has the section" "yes" "$(checks '"yes" if "[规范校核]" in d["report"] else "no"')"
json=$(calc --mode 1 --checks --json)
check "json roof" "0 1" "$(checks 'len(d["design_checks"]), len(d["design_check_notes"])' | tr -d '(),')"
cr=$(calc --mode 3 --checks --crlf | tail -n 2 | head -n 1 | od -An -c | tr -s ' ' | tail -c 7)
check "crlf" "\\r \\n" "$(echo $cr)"

finish
