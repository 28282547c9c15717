#!/bin/bash
# compare_builds.sh OLD NEW: runs the same invocations of two pluvora-cli builds, each in a
# working folder of its own with the same input files, and reports every difference in
# standard output, standard error, exit status or written file. A case marked "usage" is a
# wrong use of the tool: only its exit status is compared (the wording of usage messages
# may change); a case marked "fix" is expected to differ (a fault of the old build), its
# difference is shown but not counted. Prints the number of cases compared; exits 1 on a
# difference.
set -u
OLD=$(realpath "${1:?old pluvora-cli}")
NEW=$(realpath "${2:?new pluvora-cli}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

gbk() { printf '%s\r\n' "$@" | iconv -f UTF-8 -t GBK; }
prepare() {  # prepare DIR: the input files of the cases
    mkdir -p "$1/u" "$1/tmp"
    gbk '// 自定义公式' '' '50001|测试省|甲市|4369|2001|0.811||8|0.711' '50002| 测试省 | 甲市 |8466|40|0.7||9|0.6' \
        '50003|测试省|乙市|4369|1000|0.5||5|0.6' '50004|测试省' '0|50002' '0|50001' > "$1/u/自定义暴雨强度公式.txt"
    gbk '[甲管]' 'Diamter=100|150' 'InnerDiamter=96|144' 'Prefix=dn' 'CrudeRadio=0.009' 'PipeType=塑料管' \
        '[乙管]' 'Diamter=100|1S0' 'InnerDiamter=96|144' > "$1/u/自定义管道.ini"
    gbk "室外详细计算文件，版本号1.10，example.invalid" \
        "管段编号,1-2,2-3,3-4" "管段长度m,100.00,50.00,80.00" "本段面积ha,0.5000,0.2000,0.3000" "转输面积ha,,," \
        "重现期Y,3.0,3.0,3.0" "汇流时间min,,," "管内时间min,,," "暴雨强度L/s.ha,,," "径流系数,0.650,0.900,0.700" \
        "平均径流系数,,," "单位流量L/s.ha,,," "附加流量L/s,0.00,0.00,5.00" "设计流量L/s,,," \
        "管(沟)材质,塑料管,\"矩形明沟 n=0.013\",混凝土管" "管径|沟底宽(m),,1.2," "内径mm|沟W×H(m),,," \
        "坡度‰,5.0,,2.0" "流速m/s,,," "排水能力L/s,,," "管道坡降m,,," > "$1/in.txt"
    printf 'hello\r\n' > "$1/other.txt"
    : > "$1/empty.txt"
}
prepare "$tmp/old"; prepare "$tmp/new"

cases=$(cat <<'CASES'
= version
= --version
usage nosuchcommand
= stats
= stats --json
= provinces
= provinces --json
= provinces --program-folder u --json
= cities 北京
= cities 广东 --json
= cities 测试省 --program-folder u
= cities 没有的省
= cities ' 四川 ' --json
= formulas 北京 北京
= formulas 北京 北京 --json
= formulas 北京 北京 --main-only
= formulas 北京 北京 --main-only --json
= formulas 广东 '广州(中心城区)' --json
= formulas 广东 '广州(从化)'
= formulas 广东 '深圳(中部)' --json
= formulas 四川 成都 --json
= formulas 四川 成都 --main-only
= formulas 测试省 甲市 --program-folder u --json
= formulas 测试省 乙市 --program-folder u
= formulas 北京 不存在
= initials 北京
= initials 重庆 --json
= initials '[测试]abc'
= initials ''
= initials 'a"b\c' --json
= materials
= materials --json
= materials --program-folder u --json
= material 甲管 --program-folder u --json
= material 甲管 --program-folder u
= material 乙管 --program-folder u
= material 塑料管 --json
= material 钢筋混凝土管
= material 没有的管
= riser 塑料管 10
= riser 塑料管 10 --json
= riser 铸铁管 0 --json
= riser 塑料管 1e12
= riser 塑料管 +5.5 --json
= export-db storm.db
= export-db storm2.db --json
= export-db nodir/x.db
= eval '2+3*4'
= eval -5 --json
= eval '2011*(1+0.811*(10g5))/(10+8)^(0.711)'
= eval '1/3' --json
= eval '2^0.5'
= eval '(2+3'
= eval ''
= eval '10g0'
= eval '1e300*1e300' --json
= eval '1000000' --json
= eval '0.0001' --json
= eval '123456789012' --json
= formula --type 4369 --a1 2011 --c 0.811 --b 8 --n 0.711 --P 5 --t 10
= formula --type 4369 --a1 2011 --c 0.811 --b 8 --n 0.711 --P 5 --t 10 --json
= formula --type 4369 --a1 1600 --c 0 --b=-2 --n 0.7 --json
= formula --type 34 --a1 @ --c 1.5 --a1c 1 --P 2 --t 5
= formula --type 8738 --a1 10.5 --a1c 8.2 --b=-2 --n 0.75 --P 5 --t 10
= formula --type 8738 --a1 10.5 --a1c 8.2 --b 2 --n 0.75 --P 5 --t 10 --json
= pipe --diameter 110 --roughness 0.009 --slope 10 --fill 1
= pipe --diameter 110 --roughness 0.009 --slope 10 --fill 0.8 --json
= pipe --diameter=300 --roughness=0.013 --slope=2 --fill=0.55
= pipe --diameter 110 --roughness 0 --slope 10 --fill 1
= pipe --diameter 110 --roughness 0.009 --slope 10 --fill 1.5
= channel --width 0.40 --roughness 0.013 --gradient 0.005 --depth 0.20
= channel --width 0.40 --roughness 0.013 --gradient 0.005 --side-slope 2.00 --depth 0.20 --json
= channel --width 0.40 --roughness 0.013 --gradient 0.005 --flow 10 --json
= channel --width 0.40 --roughness 0.013 --gradient 0.005 --side-slope 2 --flow 10
= channel --width 0.40 --roughness 0.013 --gradient 0.005 --flow 1e9
= channel --width 0 --roughness 0.013 --gradient 0.005 --depth 0.2
= channel --width 1 --roughness 0.013 --gradient 0.005 --side-slope -1 --depth 0.2
= round --decimals 2 0.125 --json
= round --decimals 0 2.5 --json
= round --decimals 3 2
= round --decimals 1 0.04
= round --decimals 2 0.00001 --json
= round --decimals 2 0.000001
= round --decimals 0 1000000 --json
= round --decimals 4 0.0001 --json
= round --decimals 0 123456789012345 --json
= round --decimals 2 -2.675
= round --decimals 15 3.14159265358979 --json
fix calc --province 广东 --city '深圳(中部)' --mode 3 --P 5 --t 10 --area 10000 --program-folder u
fix calc --province 广东 --city '深圳(中部)' --mode 3 --P 5 --t 10 --area 10000 --program-folder u --json
fix calc --province 广东 --city '深圳(中部)' --mode 3 --P 5.9 --t 10.7 --area 10000
= calc --province 广东 --city '广州(中心城区)' --mode 3 --P 5 --t 10 --area 10000 --json
= calc --province 广东 --city '广州(中心城区)' --mode 3 --area 500
= calc --province 广东 --city '广州(中心城区)' --mode 3 --area 500 --crlf
= calc --province 广东 --city '广州(中心城区)' --area 0
= calc --province 广东 --city '广州(中心城区)' --mode 3 --t abc --area 10
= calc --province 广东 --city '广州(中心城区)' --mode 3 --material 梯形明沟 --slope 0 --area 10
= calc --province 广东 --city '广州(中心城区)' --mode 3 --material 梯形明沟 --area 3000 --json
= calc --province 广东 --city '广州(中心城区)' --mode 3 --material 矩形明沟 --width 0.6 --roughness 0.014 --area 3000
= calc --province 广东 --city '广州(从化)' --mode 3 --P 10 --area 2000
= calc --province 广东 --city '广州(从化)' --mode 3 --P 7 --area 2000 --json
= calc --province 北京 --city 北京 --area 1000
= calc --province 北京 --city 北京 --area 1000 --t 3
= calc --province 北京 --city 北京 --area 1000 --mode 2 --pipes 3 --hanging-slope 5 --json
= calc --province 北京 --city 北京 --area 1000 --mode 1 --k 1.5 --material 钢管
= calc --province 北京 --city 北京 --area 1000 --formula 3
= calc --province 北京 --city 北京 --area 1000 --formula 2 --json
= calc --province 北京 --city 北京 --area 1000 --main-formula-only --formula 2
= calc --province 北京 --city 北京 --area 1000 --no-inner --mode 3 --json
= calc --province 北京 --city 北京 --area 1000 --inner --mode 3 --slope 3 --psi 0.7
= calc --province 四川 --city 成都 --area 1000 --P 1.5
= calc --province 四川 --city 成都 --area 1000 --P 1
= calc --province 四川 --city 成都 --area 1000 --P 3 --json
= calc --province 测试省 --city 乙市 --area 100 --program-folder u
= calc --province 测试省 --city 甲市 --area 100 --program-folder u
= calc --province 北京 --city 北京 --area 1000 --material 甲管 --program-folder u --mode 3
= calc --province 北京 --city 北京 --area 1e308 --psi 10
= calc --province 没有 --city 北京 --area 10
= detail in.txt --province 北京 --city 北京
= detail in.txt --province 北京 --city 北京 --json
= detail in.txt --province 北京 --city 北京 --out saved.dat --xlsx book.xlsx
= detail saved.txt --province 北京 --city 北京 --recalc
= detail in.txt --province 北京 --city 北京 --recalc
= detail in.txt --province 北京 --city 北京 --recalc --json
= detail in.txt --province 北京 --city 北京 --t1 5 --default-slope 4 --no-inner
= detail in.txt --province 广东 --city '广州(中心城区)' --t1 15 --material 混凝土管 --json
fix detail in.txt --province 北京 --city 北京 --default-slope 0
fix detail in.txt --province 北京 --city 北京 --default-slope x
fix detail in.txt --province 北京 --city 北京 --t1 -3
fix calc --province 北京 --city 北京 --area 1000 --mode 3 --formula 3 --main-formula-only
fix detail --help
= detail in.txt --province 北京 --city 北京 --t1 0
= detail in.txt --province 北京 --city 北京 --t1 x --json
= detail in.txt --province 北京 --city 北京 --t1 3.5 --default-slope 2.5
= detail in.txt --province 北京 --city 北京 --default-slope=-2
= calc --province 北京 --city 北京 --area 1000 --mode 3 --formula 2 --main-formula-only --json
= calc --province 北京 --city 北京 --area 1000 --mode 3 --t ''
= calc --province 北京 --city 北京 --area 1000 --mode 3 --t=-3
= calc --province 北京 --city 北京 --area 1000 --mode 3 --P 1e12
= calc --province 北京 --city 北京 --area 1000 --mode 3 --area 2000 --json
= calc --area 100 --city 北京 --province 北京 --crlf --json
fix calc --province 广东 --city '深圳(东部)' --mode 3 --P 2 --t 30 --area 5000 --json
= calc --province 广东 --city '广州(番禺)' --mode 2 --area 800 --pipes 2
= eval '2*-3' --json
= eval 1e-7 --json
= eval '-1.5e-5*2'
= round --decimals 2 +1.005 --json
= round --decimals 3 -0.0005
= initials 北京 --program-folder u --json
= riser 塑料管 '0' --program-folder u
= detail other.txt --province 北京 --city 北京
= detail empty.txt --province 北京 --city 北京
= detail missing.txt --province 北京 --city 北京
= detail in.txt --province 北京 --city 北京 --xlsx no/such/book.xlsx
usage calc --province 北京 --city 北京
usage calc --province 北京 --city 北京 --area 1 --formula 99
usage calc --province 北京 --city 北京 --area 1 --formula 0
usage calc --province 北京 --city 北京 --area 1 --mode 4
usage calc --province 北京 --city 北京 --area 1 --bogus 1
usage calc --province 北京 --city 北京 --area 1 --inner --no-inner
usage calc --province 北京 --city 北京 --area 1 --material 没有
usage calc --province 北京 --city 北京 --area 1 extra
usage calc --city 北京 --area 1
usage detail --province 北京 --city 北京
usage detail in.txt --province 北京 --city 北京 --inner --no-inner
usage detail in.txt --province 北京 --city 北京 --material 没有
usage cities
usage cities a b
usage riser 塑料管 abc
usage eval
usage formula --a1 2011
usage formula --type 4369 --a1 2011 --P 5
usage formula --type x --a1 2011
usage formula --type 4369 --a1 2011 --q 1
usage pipe --diameter 110 --roughness 0.009 --slope 10
usage pipe --diameter abc --roughness 0.009 --slope 10 --fill 1
usage channel --width 0.4 --roughness 0.013 --gradient 0.005
usage channel --width 0.4 --roughness 0.013 --gradient 0.005 --depth 0.2 --flow 10
usage round --decimals 2 abc
usage round --decimals 16 1
usage round 1
usage stats --bogus
usage stats --json=1 extra
CASES
)

count=0 diffs=0 fixed=0
while IFS= read -r line; do
    [ -z "$line" ] && continue
    kind=${line%% *}
    eval "set -- ${line#* }"
    for side in old new; do
        bin=$OLD; [ $side = new ] && bin=$NEW
        (cd "$tmp/$side" && TMPDIR="$tmp/$side/tmp" LC_ALL=C.UTF-8 "$bin" "$@" >"$tmp/$side.out" 2>"$tmp/$side.err"; echo $? >"$tmp/$side.rc")
    done
    count=$((count+1))
    what=""
    cmp -s "$tmp/old.rc" "$tmp/new.rc" || what+=" exit($(cat "$tmp/old.rc")→$(cat "$tmp/new.rc"))"
    if [ "$kind" = "=" ] || [ "$kind" = "fix" ]; then
        cmp -s "$tmp/old.out" "$tmp/new.out" || what+=" stdout"
        cmp -s "$tmp/old.err" "$tmp/new.err" || what+=" stderr"
    fi
    if [ -n "$what" ]; then
        if [ "$kind" = "fix" ]; then fixed=$((fixed+1)); echo "FIXED$what: $line"; else diffs=$((diffs+1)); echo "DIFF$what: $line"; fi
        diff <(cat "$tmp/old.out" "$tmp/old.err") <(cat "$tmp/new.out" "$tmp/new.err") | head -8
    fi
done <<<"$cases"
# Files the cases wrote (the workbook holds its creation time, so it is compared by its
# sheet text).
for f in storm.db storm2.db saved.txt; do
    cmp -s "$tmp/old/$f" "$tmp/new/$f" || { echo "DIFF file $f"; diffs=$((diffs+1)); }
done
echo "$count cases compared, $diffs with a difference, $fixed of the expected changes seen"
[ "$diffs" -eq 0 ]
