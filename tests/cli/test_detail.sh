# pluvora-cli detail: load a data file, run the pass, print/save/export the table.
source "$(dirname "$0")/lib.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export TMPDIR="$dir/tmp"
mkdir -p "$TMPDIR"

gbk() { printf '%s\r\n' "$@" | iconv -f UTF-8 -t GBK; }
write_two_segment_file "$dir/in.txt"

out=$("$CLI" detail "$dir/in.txt" --province 北京 --city 北京 --out "$dir/saved.dat" --xlsx "$dir/book.xlsx")
check "exit status" 0 $?
check "header row" "管段编号	管段长度m	本段面积ha" "$(printf '%s\n' "$out" | head -1 | cut -f1-3)"
check "lines: header, 2 rows, 2 totals" 5 "$(printf '%s\n' "$out" | wc -l)"
check "total length" "总长度	150.00" "$(printf '%s\n' "$out" | sed -n 4p)"
check "total area" "总面积	0.7000" "$(printf '%s\n' "$out" | sed -n 5p)"
row1=$(printf '%s\n' "$out" | sed -n 2p)
row2=$(printf '%s\n' "$out" | sed -n 3p)
check "row 1 t1 and fall" "10.000 0.500" "$(printf '%s' "$row1" | cut -f6,20 --output-delimiter=' ')"
check "row 2 passed area, default slope 3.0" "0.5000 3.0" "$(printf '%s' "$row2" | cut -f4,17 --output-delimiter=' ')"
check "row 2 channel width × depth" 1 "$(printf '%s' "$row2" | cut -f16 | grep -c '^1\.2×0\.[0-9]*$')"
# The second segment's time is the first one's plus its flow time.
t2=$(printf '%s' "$row1" | awk -F'\t' '{printf "%.3f", $6 + $7}')
check "row 2 concentration time" "$t2" "$(printf '%s' "$row2" | cut -f6)"

check "saved under .txt" yes "$([ -f "$dir/saved.txt" ] && [ ! -e "$dir/saved.dat" ] && echo yes)"
check "saved header in GBK" 1 "$(head -1 "$dir/saved.txt" | iconv -f GBK -t UTF-8 | grep -c '^室外详细计算文件，版本号1.10，')"
check "saved line ends CR LF" 21 "$(grep -c $'\r$' "$dir/saved.txt")"

py=/usr/bin/python3; [ -x "$py" ] || py=python3
check "workbook opens" "1-2 2-3" "$("$py" - "$dir/book.xlsx" <<'PY'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Sheet1"]
print(ws["A14"].value, ws["A15"].value)
PY
)"
check "no working folder left" "" "$(ls "$TMPDIR")"

# The saved file loads again; the re-calculation reproduces the results.
again=$("$CLI" detail "$dir/saved.txt" --province 北京 --city 北京 --recalc)
check "re-calculation of the saved table" "$out" "$again"

json=$("$CLI" detail "$dir/in.txt" --province 北京 --city 北京 --json)
check "json keys" "rows total_length total_area error display" \
    "$(printf '%s' "$json" | "$py" -c 'import json,sys; print(" ".join(json.load(sys.stdin).keys()))')"
check "json rows of 20 cells" "2 20 150.00" \
    "$(printf '%s' "$json" | "$py" -c 'import json,sys; d=json.load(sys.stdin); print(len(d["rows"]), len(d["rows"][0]), d["total_length"])')"

# Re-calculation of a table never calculated: the pipe has no diameter.
err=$("$CLI" detail "$dir/in.txt" --province 北京 --city 北京 --recalc 2>&1 >"$dir/stdout")
check "missing diameter: exit 1" 1 $?
check "missing diameter: message" '在管段"1-2"发现错误管径数据，请检查或先初算' "$err"
check "missing diameter: table printed" 5 "$(wc -l < "$dir/stdout")"
check "missing diameter: totals written" "总长度	150.00" "$(sed -n 4p "$dir/stdout")"

json=$("$CLI" detail "$dir/in.txt" --province 北京 --city 北京 --recalc --json 2>/dev/null)
check "json error" '在管段"1-2"发现错误管径数据，请检查或先初算' \
    "$(printf '%s' "$json" | "$py" -c 'import json,sys; print(json.load(sys.stdin)["error"])')"

# Files that are no data files.
printf 'hello\r\n' > "$dir/other.txt"
head -c 300 /dev/urandom > "$dir/random.bin"
: > "$dir/empty.txt"
for f in other.txt random.bin empty.txt; do
    err=$(timeout 10 "$CLI" detail "$dir/$f" --province 北京 --city 北京 2>&1 >/dev/null)
    check "refused $f: exit 1" 1 $?
    check "refused $f: message" "该文件不是室外详细计算数据文件！！" "$err"
done

# Data files that are missing, a folder, or whose lines do not fit together say what is wrong.
mkdir "$dir/folder.txt"
mkfifo "$dir/fifo.txt"
gbk "室外详细计算文件，版本号1.10，example.invalid" "管段编号,1-2,2-3" "管段长度m,100.00" > "$dir/short.txt"
while IFS='|' read -r f expected; do
    err=$(timeout 10 "$CLI" detail "$dir/$f" --province 北京 --city 北京 2>&1 >/dev/null)
    check "refused $f: exit 1" 1 $?
    check "refused $f: message" "$(eval "printf '%s' \"$expected\"")" "$err"
done <<'CASES'
nope.txt|文件不存在：$dir/nope.txt（No such file or directory）
folder.txt|这是文件夹，不是文件：$dir/folder.txt（Is a directory）
fifo.txt|不是普通文件，不能读取：$dir/fifo.txt
short.txt|数据文件有误：第3行\"管段长度m\"有2个字段，第2行\"管段编号\"有3个字段，各列的字段数应相同！
CASES

# Workbooks and data files that cannot be written say why; nothing is left behind.
if [ "$(id -u)" = 0 ]; then readonly_dir=/sys; else readonly_dir="$dir/read-only"; mkdir "$readonly_dir"; chmod 555 "$readonly_dir"; fi
while IFS='|' read -r option target expected; do
    err=$("$CLI" detail "$dir/in.txt" --province 北京 --city 北京 "$option" "$(eval "printf '%s' \"$target\"")" 2>&1 >/dev/null)
    check "$option $target: exit 1" 1 $?
    check "$option $target: message" "$(eval "printf '%s' \"$expected\"")" "$err"
done <<'CASES'
--xlsx|$dir/no/such/book.xlsx|创建文件不成功，文件夹不存在：$dir/no/such（No such file or directory）
--xlsx|$readonly_dir/book.xlsx|创建文件不成功，文件夹不可写入：$readonly_dir（Permission denied）
--xlsx|$dir/|没有给出文件名：$dir/
--out|$dir/no/such/data.txt|数据未保存：文件夹不存在：$dir/no/such（No such file or directory）
--out|$readonly_dir/data.txt|数据未保存：文件夹不可写入：$readonly_dir（Permission denied）
--out|$dir/|没有给出文件名：$dir/
CASES
check "unwritable: no working folder left" "" "$(ls "$TMPDIR")"
check "no file named .txt or .xlsx" "" "$(ls -A "$dir" | grep -x '\.txt\|\.xlsx')"

# A table loaded from a UTF-8 file holding a character GBK lacks is not saved over the old
# file; the message names the character and its cell.
{ printf '\xEF\xBB\xBF'; iconv -f GBK -t UTF-8 "$dir/in.txt" | sed 's/^管段编号,1-2,/管段编号,1-2²,/'; } > "$dir/utf8.txt"
printf 'old' > "$dir/kept.txt"
err=$("$CLI" detail "$dir/utf8.txt" --province 北京 --city 北京 --out "$dir/kept.txt" 2>&1 >/dev/null)
check "character GBK lacks: exit 1" 1 $?
check "character GBK lacks: message" '数据未保存：管段"1-2²"的"管段编号"中的字符"²"（U+00B2）不能用GBK编码保存，原文件未改动！' "$err"
check "character GBK lacks: old file kept" "old" "$(cat "$dir/kept.txt")"

# Only the target is written: a file beside it named like it is the user's; a link stays a
# link and the file it names gets the new contents.
mkdir "$dir/books"
printf 'own data' > "$dir/books/报告.bin"
printf 'old' > "$dir/books/real.txt"
ln -s real.txt "$dir/books/link.txt"
"$CLI" detail "$dir/in.txt" --province 北京 --city 北京 --xlsx "$dir/books/报告.xlsx" --out "$dir/books/link.txt" >/dev/null
check "export beside a .bin: exit 0" 0 $?
check "the .bin is untouched" "own data" "$(cat "$dir/books/报告.bin")"
check "the folder holds the .bin, the workbook, the link and its file" "link.txt real.txt 报告.bin 报告.xlsx" \
    "$(cd "$dir/books" && LC_ALL=C ls -A | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
check "the link stays a link" "real.txt" "$(readlink "$dir/books/link.txt")"
check "saved through the link" 1 "$(head -1 "$dir/books/real.txt" | iconv -f GBK -t UTF-8 | grep -c '^室外详细计算文件，版本号1.10，')"

# t1 and the default slope are checked as the main window checks its edits: every kind of
# fault gives the balloon text, nothing is saved.
t1_text="出错：[地面集水t1(分钟)]数值有误，请检查！"
slope_text="出错：[默认坡度(‰)]数值有误，请检查！"
while read -r option value expected; do
    err=$("$CLI" detail "$dir/in.txt" --province 北京 --city 北京 "$option=$value" --out "$dir/bad.txt" 2>&1 >/dev/null)
    check "$option $value: exit 1" 1 $?
    check "$option $value: balloon text" "${!expected}" "$err"
done <<'CASES'
--t1 -3 t1_text
--t1 -0.001 t1_text
--t1 0 t1_text
--t1 x t1_text
--t1 10x t1_text
--default-slope x slope_text
--default-slope 0 slope_text
CASES
check "input error: nothing saved" no "$([ -e "$dir/bad.txt" ] && echo yes || echo no)"
# A value given as the next word, with a minus sign, is read as the value.
err=$("$CLI" detail "$dir/in.txt" --province 北京 --city 北京 --t1 -3 2>&1 >/dev/null)
check "--t1 -3 as two words" "$t1_text" "$err"
# The defaults written out are accepted: the same table as without them.
check "t1 10 and slope 3.0 are the defaults" "$out" \
    "$("$CLI" detail "$dir/in.txt" --province 北京 --city 北京 --t1 10 --default-slope 3.0)"

"$CLI" detail "$dir/in.txt" --province 北京 --city 北京 --inner --no-inner >/dev/null 2>&1
check "--inner with --no-inner: usage error" 2 $?
"$CLI" detail --province 北京 --city 北京 >/dev/null 2>&1
check "no file: usage error" 2 $?
# A branched network (version 1.20: nodes and ground elevations): the rows carry the nodes
# and the inverts after the 20 described cells, the notes follow; saved again as 1.20.
cp "$PLUVORA_SOURCE_DIR/tests/core/network/fixtures/branched-network-concrete.txt" "$dir/net.txt"
json=$("$CLI" detail "$dir/net.txt" --province 北京 --city 北京 --json --out "$dir/net-saved.txt")
check "network: exit 0" 0 $?
check "network: json keys" "rows total_length total_area error display notes" \
    "$(printf '%s' "$json" | "$py" -c 'import json,sys; print(" ".join(json.load(sys.stdin).keys()))')"
check "network: 8 rows of 24 cells, nodes of row 1 and 3, total area" "8 24 1 2 6 2 1.2400" \
    "$(printf '%s' "$json" | "$py" -c 'import json,sys; d=json.load(sys.stdin); r=d["rows"]; print(len(r), len(r[0]), r[0][20], r[0][21], r[2][20], r[2][21], d["total_area"])')"
# Head 1-2 (d300): 20.00 − 0.7 − 0.300; every downstream invert is the upstream one less L × S.
check "network: head invert and falls" "19.000 ok" "$(printf '%s' "$json" | "$py" -c '
import json,sys
r=json.load(sys.stdin)["rows"]
ok=all(abs(float(x[22])-float(x[1])*float(x[16])/1000-float(x[23]))<5e-4 for x in r)
print(r[0][22], "ok" if ok else "bad")')"
check "network: saved as 1.20" 1 "$(head -1 "$dir/net-saved.txt" | iconv -f GBK -t UTF-8 | grep -c '^室外详细计算文件，版本号1.20，')"
# The outlet lies 19.00 − 17.000 = 2.000 m deep: a maximum of 2.0 m is no warning, 1.99 m is.
depth_notes() { "$CLI" detail "$dir/net.txt" --province 北京 --city 北京 --max-depth "$1" | grep -c '^注意'; }
check "network: depth equal to the maximum" 0 "$(depth_notes 2.0)"
check "network: depth above the maximum" 1 "$(depth_notes 1.99)"
check "network: the note" '注意	管段"4-5"在节点"5"处埋深2.000m，大于最大埋深1.990m' \
    "$("$CLI" detail "$dir/net.txt" --province 北京 --city 北京 --max-depth 1.99 | grep '^注意')"
# A cycle is refused naming the segment; the table is printed as loaded.
iconv -f GBK -t UTF-8 "$dir/net.txt" | sed 's/^终点,2,3,2,3,8,4,5,4/终点,2,3,2,3,8,4,1,4/' | iconv -f UTF-8 -t GBK > "$dir/cycle.txt"
err=$("$CLI" detail "$dir/cycle.txt" --province 北京 --city 北京 2>&1 >"$dir/cycle.out")
check "cycle: exit 1" 1 $?
check "cycle: message" '管段"1-2"处于环路中（1→2→3→4→1），管网不能成环，请检查！' "$err"
check "cycle: table printed unchanged (no passed area written)" "0.2000		3.0" "$(sed -n 2p "$dir/cycle.out" | cut -f3-5)"
# A chain with ground elevations only: still a chain, its rows show the numbered nodes.
printf '%s\r\n' "节点,1,2" "地面标高m,20.00,19.80" | iconv -f UTF-8 -t GBK >> "$dir/in.txt"
sed -i '1s/1\.10/1.20/' "$dir/in.txt"
# Head invert 20.00 − 0.7 − the larger of nominal and inner diameter; downstream less L × S.
check "chain with elevations: nodes and inverts of row 1" "1 2 ok ok" "$("$CLI" detail "$dir/in.txt" --province 北京 --city 北京 --json |
    "$py" -c '
import json,re,sys
r=json.load(sys.stdin)["rows"][0]
height=max(float(re.sub(r"^[^0-9.]*", "", r[14])), float(r[15]))/1000
up="%.3f" % (20.00-0.7-height)
print(r[20], r[21], "ok" if r[22]==up else r[22]+"!="+up, "ok" if abs(float(r[22])-float(r[1])*float(r[16])/1000-float(r[23]))<5e-4 else "bad")')"
"$CLI" detail "$dir/net.txt" --province 北京 --city 北京 --max-depth 0 >/dev/null 2>&1
check "--max-depth 0: usage error" 2 $?
finish
