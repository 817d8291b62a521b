# What the whole-run scripts of bench/ share, sourced by each after it
# sets default_runs: the command line (BUILD_DIR [RUNS]), the C locale,
# bash's clock, and the timing of a command beside its floor.
set -eu
LC_ALL=C
export LC_ALL

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 BUILD_DIR [RUNS]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
runs=${2:-$default_runs}
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${EPOCHREALTIME:-}" ]; then
    echo "$0: needs bash 5 or later (EPOCHREALTIME)" >&2
    exit 1
fi

# The median of the numbers given.
median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
        if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# time_pair N DIR 'COMMAND' 'FLOOR': runs both N times in turn in DIR,
# output thrown away, after one untimed run of each; sets cmd_us and
# floor_us to the medians in microseconds.  The clock is the shell's own
# (EPOCHREALTIME), read without starting a process, so a time holds the
# command's start and run and nothing else of the script.
time_pair() {
    local n=$1 dir=$2 cmd=$3 floor=$4 i t0 t1 back=$PWD
    local -a a=() b=()
    cd "$dir"
    # grep -c ends with 1 when nothing matches, so only the command under
    # test must succeed.
    if ! eval "$cmd" >/dev/null 2>&1; then
        echo "$0: the command failed in $dir: $cmd" >&2
        exit 1
    fi
    eval "$floor" >/dev/null 2>&1 || true
    for ((i = 0; i < n; i++)); do
        t0=${EPOCHREALTIME/[.,]/}
        eval "$cmd" >/dev/null 2>&1 || true
        t1=${EPOCHREALTIME/[.,]/}
        a+=($((t1 - t0)))
        t0=${EPOCHREALTIME/[.,]/}
        eval "$floor" >/dev/null 2>&1 || true
        t1=${EPOCHREALTIME/[.,]/}
        b+=($((t1 - t0)))
    done
    cd "$back"
    cmd_us=$(median "${a[@]}")
    floor_us=$(median "${b[@]}")
}
