# Shared helpers for the CLI end-to-end tests (sourced, not a test itself).
set -u
CLI=${1:?path of pluvora-cli}
fails=0
check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected [$2] got [$3]"; fails=$((fails+1)); fi
}
finish() { [ "$fails" -eq 0 ] || { echo "$fails check(s) failed"; exit 1; }; }

# A version 1.10 data file of two segments (a pipe and a rectangular channel), in GBK with
# CR LF as the program writes it: write_two_segment_file PATH
write_two_segment_file() {
    printf '%s\r\n' "室外详细计算文件，版本号1.10，example.invalid" \
        "管段编号,1-2,2-3" "管段长度m,100.00,50.00" "本段面积ha,0.5000,0.2000" "转输面积ha,," \
        "重现期Y,3.0,3.0" "汇流时间min,," "管内时间min,," "暴雨强度L/s.ha,," "径流系数,0.650,0.900" \
        "平均径流系数,," "单位流量L/s.ha,," "附加流量L/s,0.00,0.00" "设计流量L/s,," \
        "管(沟)材质,塑料管,\"矩形明沟 n=0.013\"" "管径|沟底宽(m),,1.2" "内径mm|沟W×H(m),," \
        "坡度‰,5.0," "流速m/s,," "排水能力L/s,," "管道坡降m,," | iconv -f UTF-8 -t GBK > "$1"
}
