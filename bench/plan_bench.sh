#!/usr/bin/env bash
# Whole-run figures of nutrdb plan: a plan of 50 foods and one of every
# food of the bundled USDA store, each timed from start to exit beside
# glpsol solving the same linear program (which nutrdb writes where
# NUTRDB_PLAN_LP names a file), with the run's goal in milliseconds.
#
#   bash bench/plan_bench.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds a build of the tree (`make bench` makes a Release one);
# each command runs RUNS times (11 by default) in turn with glpsol, and
# the table shows the medians of the wall-clock times and their ratio.
# Needs sqlite3, for the store's ids, and glpsol (glpk-utils).  Nothing
# is written outside a scratch directory, which goes away at the end.
default_runs=11
. "$(dirname "$0")/timing.sh"
nutrdb=$build/nutrdb/nutrdb
if [ ! -x "$nutrdb" ]; then
    echo "$0: $nutrdb is not built" >&2
    exit 1
fi
for tool in sqlite3 glpsol; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "$0: needs $tool (sh .ci/deps bench installs it)" >&2
        exit 1
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nutr-plan-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/db"
cp "$top/data/db/foods.sqlite" "$scratch/db/"
export NUTRDB=$scratch/db

# Every food by its id, and 50 of them spread over the store's groups.
sqlite3 "$scratch/db/foods.sqlite" "SELECT 'usda:' || source_key FROM foods ORDER BY record" >"$scratch/all"
awk -v n="$(wc -l <"$scratch/all")" 'NR % int(n / 50) == 1 && c < 50 { print; c++ }' "$scratch/all" >"$scratch/50"

# A plan's run ends with 1 where no plan meets every bound, which is as
# much a whole run as one that finds a plan; 2 is a fault of the bench.
plan_run() {
    "$nutrdb" plan --foods "$1" >/dev/null 2>&1 || [ $? -eq 1 ]
}

printf 'Medians of %d runs, wall clock, in milliseconds (LC_ALL=C).\n\n' "$runs"
printf '%-28s %8s  %-14s %8s  %8s  %7s\n' command ms floor ms ratio goal
printf '%s\n' "-------------------------------------------------------------------------------"
for list in 50 all; do
    foods=$(wc -l <"$scratch/$list")
    NUTRDB_PLAN_LP=$scratch/$list.lp plan_run "$scratch/$list" || {
        echo "$0: nutrdb plan failed on $foods foods" >&2
        exit 1
    }
    glpsol --lp "$scratch/$list.lp" >/dev/null
    time_pair "$runs" "$scratch" "plan_run '$scratch/$list'" "glpsol --lp '$scratch/$list.lp'"
    goal=$([ "$list" = 50 ] && echo 100 || echo 1000)
    awk -v what="nutrdb plan ($foods foods)" -v c="$cmd_us" -v f="$floor_us" \
        -v goal="$goal" 'BEGIN {
        printf "%-28s %8.2f  %-14s %8.2f  %7.2fx  %5d ms  %s\n", what, c / 1000, "glpsol --lp", f / 1000,
            c / f, goal, c / 1000 < goal ? "met" : "missed" }'
done
