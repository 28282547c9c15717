#!/usr/bin/env bash
# pluvora-cli sources PROVINCE CITY shows where each visible formula of a city comes from
# (publication, transcription, independent check), and stats counts the visible formulas
# with an independent check. The expectations are read from the text tables the database is
# built from, by column name, so they follow the shipped data.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8
data="$PLUVORA_SOURCE_DIR/resources/data"

# The visible rows of a city in list order as one JSON array, or a count over all visible rows.
tables() {
    python3 - "$data" "$@" <<'PY'
import glob, json, sys
folder, what = sys.argv[1], sys.argv[2]
rows = []
for f in sorted(glob.glob(folder + "/storm/*.tsv")):
    header = None
    for line in open(f, encoding="utf-8").read().split("\n"):
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        if header is None:
            header = [c.split(":")[0] for c in cells]
            continue
        r = dict(zip(header, cells))
        if not r.get("hide"):
            rows.append(r)
if what == "checked":
    print(sum(1 for r in rows if r.get("checked")))
else:
    province, city = sys.argv[3], sys.argv[4]
    mine = [r for r in rows if r["province"] == province and r["city"] == city]
    mine.sort(key=lambda r: int(r["prior"] or 0))  # stable: file order within one prior
    print(json.dumps([{k: r.get(k, "") for k in ("id", "title", "source", "via", "checked")} for r in mine],
                     ensure_ascii=False, separators=(",", ":")))
PY
}
formulas_of() {  # the formulas array of a sources --json answer
    python3 -c "import json,sys; print(json.dumps(json.loads(sys.argv[1])['formulas'], ensure_ascii=False, separators=(',', ':')))" "$1"
}

# Cities with a transcription and a check, with a transcription only, and with several formulas.
for pc in "北京 北京" "陕西 西安" "重庆 渝中" "广东 广州(黄埔)" "海南 海口"; do
    set -- $pc
    expected=$(tables city "$1" "$2")
    check "sources $1 $2: every visible formula with its three columns, in list order" "$expected" \
        "$(formulas_of "$("$CLI" sources "$1" "$2" --json)")"
done

# The readable form: one block per formula; an empty via reads as the publication itself,
# an empty check as none.
first=$(tables city 海南 海口 | python3 -c "import json,sys; r=json.load(sys.stdin)[0]; print(r['id'] + ' ' + r['title'])")
out=$("$CLI" sources 海南 海口)
check "readable form starts each formula with its id and title" "$first" "$(echo "$out" | sed -n 3p)"
blocks=$(tables city 海南 海口 | python3 -c "import json,sys; print(len(json.load(sys.stdin)))")
check "readable form: one 出处 line per formula" "$blocks" "$(echo "$out" | grep -c '^  出处: ')"
no_via=$(tables city 广东 '深圳(西部)' | python3 -c "import json,sys; print(sum(1 for r in json.load(sys.stdin) if not r['via']))")
check "empty via reads as the publication itself" "$no_via" "$("$CLI" sources 广东 '深圳(西部)' | grep -c '^  经由: 出版物原文$')"
no_check=$(tables city 陕西 西安 | python3 -c "import json,sys; print(sum(1 for r in json.load(sys.stdin) if not r['checked']))")
check "empty check reads as none" "$no_check" "$("$CLI" sources 陕西 西安 | grep -c '^  独立核对: 无$')"

# Hidden formulas are not shown: a city whose rows are all hidden is unknown.
"$CLI" sources 重庆 綦江 >/dev/null 2>&1
check "a city of hidden formulas only is not found" "1" "$?"
"$CLI" sources 北京 >/dev/null 2>&1
check "missing city is a usage error" "2" "$?"

check "stats counts the visible formulas with an independent check" "$(tables checked)" \
    "$("$CLI" stats --json | python3 -c "import json,sys; print(json.load(sys.stdin)['checked'])")"
finish
