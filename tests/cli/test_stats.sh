#!/usr/bin/env bash
# pluvora-cli stats counts what the shipped database holds: the counts must agree with the
# text tables the database is built from.
source "$(dirname "$0")/lib.sh"
data="$PLUVORA_SOURCE_DIR/resources/data"

out=$("$CLI" stats --json)
field() { python3 -c "import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])" "$out" "$1"; }

# Visible formula rows: the hide column (14th) empty; header and comment lines skipped.
visible=$(cat "$data"/storm/*.tsv | awk -F'\t' 'NR>0 && $1 !~ /^id/ && $1 !~ /^#/ && NF>1 && $14=="" {n++} END {print n+0}')
hidden=$(cat "$data"/storm/*.tsv | awk -F'\t' '$1 !~ /^id/ && $1 !~ /^#/ && NF>1 && $14!="" {n++} END {print n+0}')
provinces=$(cat "$data"/storm/*.tsv | awk -F'\t' '$1 !~ /^id/ && $1 !~ /^#/ && NF>1 && $14=="" {print $2}' | sort -u | wc -l)
substorm=$(cat "$data"/substorm/*.tsv | awk -F'\t' '$1 !~ /^autocityid/ && $1 !~ /^#/ && NF>1' | wc -l)
pipes=$(awk -F'\t' 'NR>1 && $1 !~ /^#/ && NF>1' "$data/pipe.tsv" | wc -l)

check "visible formulas" "$visible" "$(field formulas)"
check "hidden formulas" "$hidden" "$(field hidden)"
check "provinces" "$provinces" "$(field provinces)"
check "substorm rows" "$substorm" "$(field substorm)"
check "materials" "$pipes" "$(field materials)"

# Readable form carries the same figures.
check "readable form" "formulas: $(field formulas)" "$("$CLI" stats | grep '^formulas:')"
"$CLI" stats --bogus >/dev/null 2>&1
check "unknown option is a usage error" "2" "$?"
finish
