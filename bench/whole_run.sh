#!/usr/bin/env bash
# Whole-run figures: each program timed from start to exit beside a plain
# tool that reads the same bytes (and the import also beside a copy of a
# store's rows, the least its store can take), on the bundled database and
# on a synthetic one of full size, and the peak memory of the runs.
#
#   bash bench/whole_run.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds a build of the tree (a Release build for figures worth
# keeping; `make bench` makes one).  Each command runs RUNS times (31 by
# default; fewer for the import) with its floor command run in turn with
# it, and the table shows the medians of the wall-clock times and their
# ratio.  NUTRIMPORT_PEER=PROGRAM adds a row of the import beside another
# build of it; NUTR_BENCH_ONLY=searches times nutrscan's searches alone.
# Nothing is written outside a scratch directory, which goes away at the
# end.  Peak memory needs GNU time (/usr/bin/time, Debian package
# "time"); without it that table is left out.
default_runs=31
. "$(dirname "$0")/timing.sh"
nutrscan=$build/nutrscan/nutrscan
tabulix=$build/tabulix/tabulix
nutrimport=$build/nutrimport/nutrimport
gen_db=$build/bench/gen_db
index_reader=$build/bench/index_reader
index_floor=$build/bench/index_floor
store_copy_floor=$build/bench/store_copy_floor
# Other tabulix programs (other builds or commits), separated by colons,
# each timed in turn with this one for a change's whole-run figure; none
# by default.
tabulix_peers=${NUTR_BENCH_TABULIX_PEER:-}
only=${NUTR_BENCH_ONLY:-}
sr_dir=${NUTR_SHARED_DIR:-$top/../shared}/usda-sr26

for prog in "$nutrscan" "$tabulix" "$gen_db" "$index_reader" "$index_floor"; do
    if [ ! -x "$prog" ]; then
        echo "$0: $prog is not built" >&2
        exit 1
    fi
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nutr-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The two databases, each indexed by the tabulix under test.
mkdir "$scratch/bundled" "$scratch/synthetic"
cp "$top"/data/db/ah8-*.dat "$scratch/bundled/"
(cd "$scratch/bundled" && "$tabulix")
"$gen_db" "$scratch/synthetic"
(cd "$scratch/synthetic" && "$tabulix")

row() {
    # database, what, command median, floor, floor median, goal ("-": none).
    # The labels reach awk through the environment: -v would read the
    # backslashes of a pattern as escapes.
    ROW_DB=$1 ROW_WHAT=$2 ROW_FLOOR=$4 awk -v c="$3" -v f="$5" -v goal="$6" 'BEGIN {
        r = c / f
        verdict = goal == "-" ? "" : (r <= goal ? "met" : "missed")
        printf "%-10s %-26s %8.2f  %-22s %8.2f  %7.2fx  %5s  %s\n",
            ENVIRON["ROW_DB"], ENVIRON["ROW_WHAT"], c / 1000, ENVIRON["ROW_FLOOR"], f / 1000, r,
            (goal == "-" ? "-" : goal "x"), verdict }'
}

printf 'Medians of %d runs, wall clock, in milliseconds (LC_ALL=C).\n\n' "$runs"
printf '%-10s %-26s %8s  %-22s %8s  %8s  %5s\n' database command ms floor ms ratio goal
printf '%s\n' "-------------------------------------------------------------------------------------------------------"

for db in bundled synthetic; do
    d=$scratch/$db
    echo "($db: $(wc -l <"$d/ahindex.dat") foods;" \
        "CHEESE matches $(grep -c CHEESE "$d/ahindex.dat")," \
        "'ARROWROOT FLOUR' $(grep -c 'ARROWROOT FLOUR' "$d/ahindex.dat"))"
    for pattern in ZZZZZ 'ARROWROOT FLOUR'; do
        time_pair "$runs" "$d" "'$nutrscan' '$pattern'" "grep -c '$pattern' ahindex.dat"
        row "$db" "nutrscan '$pattern'" "$cmd_us" "grep -c" "$floor_us" 1.5
    done
    # The matcher's families, each with its goal ("-" for those that
    # match hundreds of names or more, whose time goes to the reports):
    # sets, anchored stars, long chains of .* (between letters nearly every
    # name holds and one that few do, which match a name or two, or some
    # ninety of the bundled database), counts, back-references (to groups
    # of any characters too), a set between common letters, names made of
    # a set alone, a set of many ranges, and
    # patterns that match nearly every name (^\([A-Z][A-Z]*\).*, \1
    # matches some 2,000 names of the bundled database, which grep, seeing
    # the opening quote, never does).
    for entry in '1.0 [0-9][0-9][0-9]' '- Q[A-Z]' '1.0 ^[A-Z]*QQ' '1.0 ^A.*Z$' '1.0 ^.*Q.*Z' \
        '- .*.*.*.*.*.*.*.*Q' '1.0 A.*E.*S.*J.*Q' '1.0 S.*R.*A.*E.*W.*J' '- E.*A.*R.*J' '1.0 [A-Z]\{14,\}' '1.0 \([A-Z]\)\1\1' \
        '1.0 \(.\)\1\1\1' '1.0 \(...\)\1' '1.0 W[^AEIOU]W' '1.0 ^[A-Z]*$' '1.0 [AEIOU]\{4\}' \
        '- ^\([A-Z][A-Z]*\).*, \1' \
        '- \(.*\)\(.*\)\(.*\)\(.*\)\1\2\3\4X' \
        '- \(.*\)\(.*\)\(.*\)\(.*\)\(.*\)\1\2\3\4\5$' \
        '- \(.*\)\(.*\)\(.*\)\(.*\)\1\2\3\4' '- \(.*\),.*\1' '- \(...*\)\1\1' '- [AEIOU][AEIOU]' '- .*'; do
        goal=${entry%% *}
        pattern=${entry#* }
        time_pair "$runs" "$d" "'$nutrscan' '$pattern'" "grep -c '$pattern' ahindex.dat"
        row "$db" "nutrscan '$pattern'" "$cmd_us" "grep -c" "$floor_us" "$goal"
    done
    time_pair "$runs" "$d" "'$nutrscan' CHEESE" "grep -c CHEESE ahindex.dat"
    row "$db" "nutrscan CHEESE" "$cmd_us" "grep -c" "$floor_us" -
    time_pair "$runs" "$d" "'$nutrscan' -R CHEESE" "grep -c CHEESE ahindex.dat"
    row "$db" "nutrscan -R CHEESE" "$cmd_us" "grep -c" "$floor_us" '-'
    if [ "$only" = searches ]; then
        continue
    fi
    # The floor reads the data files and writes, syncs and renames as
    # many bytes as the index holds.
    time_pair "$runs" "$d" "'$tabulix'" "'$index_floor'"
    row "$db" "tabulix" "$cmd_us" "index_floor" "$floor_us" 1.1
    if [ -n "$tabulix_peers" ]; then
        IFS=: read -r -a peers <<<"$tabulix_peers"
        for peer in "${peers[@]}"; do
            time_pair "$runs" "$d" "'$tabulix'" "'$peer'"
            row "$db" "tabulix" "$cmd_us" "${peer##*/}" "$floor_us" -
        done
    fi
done

# Names made to trap a backtracking matcher: runs of A of about the
# longest length a name may have, with a C or three among them, which
# such patterns can cut in very many ways.  None matches.  The figure to
# read is the time itself, per name (no search of a name may take a
# second); grep -c is no floor here, as its matcher takes minutes on some
# of these.  The bundled data files stand beside the index.
hostile=$scratch/hostile
mkdir "$hostile"
cp "$top"/data/db/ah8-*.dat "$hostile/"
a=$(printf 'A%.0s' {1..119})
for ((i = 0; i < 50; i++)); do
    printf '"%s", 0, 1001\n' "${a:0:60}C${a:0:58}" "${a:0:10}C${a:0:10}C${a:0:10}C${a:0:87}"
done >"$hostile/ahindex.dat"
names=$(wc -l <"$hostile/ahindex.dat")
printf '\n%s names of runs of A (medians of %d runs):\n\n' "$names" "$(( runs < 5 ? runs : 5 ))"
for pattern in '\(A*\)A*A*A*A*A*A*A*\1C$' '\(A*\)\(A*\)\(A*\)\1\2\3C$' 'A*A*A*A*A*A*A*A*A*A*C$' \
    '\(.*\)\(.*\)\(.*\)\(.*\)\1\2\3\4C$' '\(A*\)\(A*\)\2\1C\2\1C' '^\(.*\)\(.*\)\(.*\)\3\2\1$'; do
    time_pair "$(( runs < 5 ? runs : 5 ))" "$hostile" "'$nutrscan' '$pattern'" true
    ROW_WHAT="nutrscan '$pattern'" awk -v c="$cmd_us" -v n="$names" 'BEGIN {
        printf "hostile    %-40s %9.2f ms  %7.3f ms a name\n", ENVIRON["ROW_WHAT"], c / 1000, c / 1000 / n }'
done

if [ "$only" = searches ]; then
    exit 0
fi

if [ -x "$nutrimport" ] && [ -d "$sr_dir" ]; then
    # The import may replace a database that it wrote, so every run after
    # the first replaces the one before.
    n=$(( runs < 7 ? runs : 7 ))
    time_pair "$n" "$scratch" "'$nutrimport' '$sr_dir' imported" "wc -l '$sr_dir'/*.txt"
    row "usda-sr26" "nutrimport" "$cmd_us" "wc -l (release files)" "$floor_us" -
    # Most of an import is the writing of its store.  The floor copies the
    # rows of the bundled store, which is an import of this release, into
    # a new one: what is left over it is the reading of the tables and the
    # text database.
    if [ -x "$store_copy_floor" ]; then
        time_pair "$n" "$scratch" "'$nutrimport' '$sr_dir' imported" \
            "'$store_copy_floor' '$top/data/db/foods.sqlite' floor.sqlite"
        row "usda-sr26" "nutrimport" "$cmd_us" "store_copy_floor" "$floor_us" 3
    fi
    # NUTRIMPORT_PEER names another build of the import (one without a
    # fast path, say), timed in turn with this one: the ratio is what the
    # difference is worth to a whole run.
    if [ -n "${NUTRIMPORT_PEER:-}" ]; then
        time_pair "$runs" "$scratch" "'$nutrimport' '$sr_dir' imported" \
            "'$NUTRIMPORT_PEER' '$sr_dir' peer"
        row "usda-sr26" "nutrimport" "$cmd_us" "NUTRIMPORT_PEER" "$floor_us" -
    fi
else
    echo "(nutrimport or $sr_dir missing: import not timed)"
fi

# nutrdb's diary: a day of 10,000 entries of 8,000 foods, listed beside
# the sqlite3 program running queries that give the same rows and totals
# on the same two stores.
nutrdb=$build/nutrdb/nutrdb
if [ -x "$nutrdb" ] && command -v sqlite3 >/dev/null 2>&1; then
    diary=$scratch/diary
    mkdir "$diary"
    cp "$top/data/db/foods.sqlite" "$diary/"
    NUTRDB=$diary "$nutrdb" log add --date 2024-01-01 1123 50 >/dev/null
    (cd "$diary" && sqlite3 personal.sqlite "ATTACH 'foods.sqlite' AS r;
        CREATE TEMP TABLE k AS SELECT row_number() OVER (ORDER BY record) AS n, source_key FROM r.foods;
        WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < 9999)
        INSERT INTO diary(date, meal, food_source, food_key, food_name, food_entered,
                          amount_entered, portion, grams)
        SELECT '2024-01-01', 'lunch', 'usda-sr', k.source_key, 'x', 'x', '100', '100 g', 100
        FROM i JOIN k ON k.n = 1 + (i.n * 7) % 8000;")
    cat >"$scratch/diary.sql" <<'SQL'
ATTACH 'foods.sqlite' AS r;
SELECT d.id, d.meal, f.name, d.portion, d.grams, a.amount * d.grams / 100
  FROM diary d JOIN r.foods f ON f.source = d.food_source AND f.source_key = d.food_key
  LEFT JOIN r.amounts a ON a.food = f.record
   AND a.nutrient = (SELECT id FROM r.nutrients WHERE number = 208)
 WHERE d.date = '2024-01-01' ORDER BY d.date, d.id;
SELECT n.name, n.unit, sum(a.amount * d.grams / 100), count(*)
  FROM diary d JOIN r.foods f ON f.source = d.food_source AND f.source_key = d.food_key
  JOIN r.amounts a ON a.food = f.record JOIN r.nutrients n ON n.id = a.nutrient
 WHERE d.date = '2024-01-01' GROUP BY a.nutrient ORDER BY a.nutrient;
SQL
    time_pair "$(( runs < 11 ? runs : 11 ))" "$diary" \
        "NUTRDB='$diary' '$nutrdb' log --date 2024-01-01" "sqlite3 personal.sqlite <'$scratch/diary.sql'"
    row "diary" "nutrdb log (10,000)" "$cmd_us" "sqlite3 (same rows)" "$floor_us" 1.2
    if /usr/bin/time -f '%M' -o /dev/null true 2>/dev/null; then
        (cd "$diary" && NUTRDB=$diary /usr/bin/time -f '%M' -o "$scratch/peak" "$nutrdb" log \
            --date 2024-01-01 >/dev/null 2>&1) || true
        echo "(nutrdb log of the 10,000 entries: peak $(cat "$scratch/peak") KiB)"
    fi
else
    echo "(nutrdb or the sqlite3 program missing: the diary not timed)"
fi

# Peak resident memory of a run, in KiB.
peak_kib() {
    local dir=$1
    shift
    (cd "$dir" && /usr/bin/time -f '%M' -o "$scratch/peak" "$@" >/dev/null 2>&1) || true
    cat "$scratch/peak"
}

if /usr/bin/time -f '%M' -o /dev/null true 2>/dev/null; then
    printf '\nPeak resident memory, KiB (difference to the index reader on the same database)\n\n'
    printf '%-26s %12s %12s\n' run bundled synthetic
    base_b=$(peak_kib "$scratch/bundled" "$index_reader")
    base_s=$(peak_kib "$scratch/synthetic" "$index_reader")
    printf '%-26s %12s %12s\n' "index reader (floor)" "$base_b" "$base_s"
    peak_row() {
        local label=$1
        shift
        local b s
        b=$(peak_kib "$scratch/bundled" "$@")
        s=$(peak_kib "$scratch/synthetic" "$@")
        printf '%-26s %12s %12s\n' "$label" "$b ($((b - base_b)))" "$s ($((s - base_s)))"
    }
    peak_row "nutrscan ZZZZZ" "$nutrscan" ZZZZZ
    peak_row "nutrscan -R CHEESE" "$nutrscan" -R CHEESE
    peak_row "tabulix" "$tabulix"
    echo "Goal: nutrscan within 1024 KiB of the index reader, and the same on both databases."
else
    echo "(GNU time not installed: peak memory not measured)"
fi
