#!/bin/bash
# The command line itself: the help of the tool and of every command, wrong usage, and the
# number form of the JSON output.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The tool's help lists every command; each command's help shows its usage, exit 0.
help=$("$CLI" --help); rc=$?
check "tool help: exit" 0 "$rc"
commands=$(awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }' <<<"$help")
for name in calc cities channel detail eval export-db formula formulas initials material materials \
    pipe provinces riser round stats; do
    check "tool help lists $name" 1 "$(grep -cx "$name" <<<"$commands")"
done
check "help command is the same" "$help" "$("$CLI" help)"
for name in $commands; do
    out=$("$CLI" "$name" --help 2>"$tmp/err" </dev/null); rc=$?
    check "$name --help: exit" 0 "$rc"
    check "$name --help: usage line" 1 "$(grep -c "^Usage: pluvora-cli $name " <<<"$out")"
    check "$name --help: nothing on stderr" "" "$(cat "$tmp/err")"
    check "$name -h is --help" "$out" "$("$CLI" "$name" -h)"
done
check "detail --help names --t1" 1 "$("$CLI" detail --help | grep -c -- '--t1 MIN')"

# Wrong usage: exit 2, the command and what is wrong on stderr, nothing on stdout.
while IFS='|' read -r what args; do
    eval "set -- $args"
    out=$("$CLI" "$@" 2>"$tmp/err"); rc=$?
    check "$what: exit" 2 "$rc"
    check "$what: stdout" "" "$out"
    check "$what: names the command" 1 "$(grep -c "^pluvora-cli $1: " "$tmp/err")"
done <<'CASES'
unknown option|stats --bogus
missing argument|cities
too many arguments|cities a b
missing required option|pipe --diameter 110 --roughness 0.009 --slope 10
option without its value|round 1 --decimals
no number|pipe --diameter abc --roughness 0.009 --slope 10 --fill 1
no whole number|round --decimals 1.5 1
both flags|calc --province 北京 --city 北京 --area 1 --inner --no-inner
CASES
out=$("$CLI" nosuchcommand 2>"$tmp/err"); rc=$?
check "unknown command: exit" 2 "$rc"
check "unknown command: message" 'pluvora-cli: unknown command "nosuchcommand"' "$(head -1 "$tmp/err")"
"$CLI" >/dev/null 2>&1
check "no command: exit" 2 "$?"

# A repeated option counts with its last value.
check "last value wins" "fixed: 0.13" "$("$CLI" round --decimals 1 --decimals 2 0.125 | grep '^fixed:')"

# JSON numbers are the shortest text that reads back as the same double, the exponent
# form where it is shorter.
while read -r expr expected; do
    check "json number $expr" "{\"value\":$expected}" "$("$CLI" eval "$expr" --json)"
done <<'CASES'
100 100
1000000 1e+06
1234567 1234567
0.0001 1e-04
0.00125 0.00125
1/3 0.3333333333333333
0-2.5 -2.5
CASES
finish
