#!/usr/bin/env bash
# Whole-process start-up of replay programs, timed from outside: each runs
# `--frames 1` headless on the real data RUNS times (the programs taking turns,
# so that a busy machine slows them alike), and the median wall time and the
# median peak resident memory of each are printed, side by side.
# Usage: bench/startup.sh [-n RUNS] [-d DATA] REPLAY...   (default 15 runs and
# build/data; e.g. an older build's vrem_replay beside build-release's)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=15
data=$root/build/data
while getopts "n:d:" opt; do
    case $opt in
    n) runs=$OPTARG ;;
    d) data=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [[ $# -eq 0 || ! $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bench/startup.sh [-n RUNS] [-d DATA] REPLAY..." >&2
    exit 2
fi
for program in "$@"; do
    [[ -x $program ]] || { echo "$program: not an executable" >&2; exit 2; }
done
[[ -d $data/base && -d $data/kl ]] || { echo "$data: no base/ and kl/ data" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: appends its wall milliseconds and peak KB to the program's lists.
# The wall time includes GNU time's own start, the same for every program.
run() {
    local index=$1 program=$2 start end
    start=$(date +%s%N)
    if ! /usr/bin/time -f %M -o "$work/rss" "$program" --frames 1 \
        "ld:$data/base" "ld:$data/kl" >/dev/null 2>"$work/err"; then
        echo "$program failed:" >&2
        cat "$work/err" >&2
        exit 1
    fi
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$work/wall$index"
    tail -n 1 "$work/rss" >>"$work/peak$index"
}

# The middle value of a file of numbers (the lower of the two middle ones).
median() {
    sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

for ((r = 0; r < runs; r++)); do
    i=0
    for program in "$@"; do
        run $i "$program"
        i=$((i + 1))
    done
done

printf '%-48s %14s %14s\n' "program ($runs runs)" "wall ms" "peak KB"
i=0
for program in "$@"; do
    printf '%-48s %14.1f %14d\n' "$program" \
        "$(awk -v us="$(median "$work/wall$i")" 'BEGIN { print us / 1000 }')" \
        "$(median "$work/peak$i")"
    i=$((i + 1))
done
