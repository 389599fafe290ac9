#!/usr/bin/env bash
# What a frame costs against the floor, on each rendering back-end, in a real
# window (a private Xvfb with Mesa's software rasteriser; the Windows programs
# under wine when build-win/ is there). The floor is vrem_floor_<back-end>:
# each frame clears, draws one window-sized quad from a 1536 x 768 texture
# and presents. The game's frame is the replay tool on the same back-end
# (pacing off) in a window of the same size, at zoom 4 with the sharp
# display (the start) and at zoom 1 (bench/zoom1.keys). Each program runs for
# FEW and then MANY frames; the difference in CPU time (every thread of the
# process, the rasteriser's included) over the difference in frames is what
# one frame costs, start-up excluded. The programs take turns for ROUNDS
# rounds and the medians are printed with the game's ratio to the floor.
# Usage: bench/frame_cpu.sh [-r ROUNDS] [FEW MANY]   (default 3 rounds, 60 and 660)
# Needs build/ (and build-win/ for Windows), both built with their data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=3
while getopts "r:" opt; do
    case $opt in
    r) rounds=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
few=${1:-60}
many=${2:-660}
linux=${VREM_LINUX_BUILD:-$root/build}
windows=${VREM_WIN_BUILD:-$root/build-win}
data=$linux/data
zoom1=$root/bench/zoom1.keys
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

# Prints the user + system CPU seconds of running the command; fails with it.
cpu() {
    local out
    out=$(mktemp)
    if ! /usr/bin/time -o "$out" -f '%U %S' "$@" >/dev/null 2>&1; then
        echo "failed: $*" >&2
        rm -f "$out"
        return 1
    fi
    awk '{ print $1 + $2 }' "$out"
    rm -f "$out"
}

# Prints the milliseconds of CPU per frame of the command (without --frames).
per_frame() {
    local a b
    a=$(cpu "$@" --frames "$few")
    b=$(cpu "$@" --frames "$many")
    awk -v a="$a" -v b="$b" -v n=$((many - few)) 'BEGIN { printf "%.3f", (b - a) * 1000 / n }'
}

# Prints the median of the numbers given.
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Measures one back-end: floor, game at zoom 4, game at zoom 1, in turns;
# prints a row of the table. RUN is the runner ("" or wine-run), DATA the
# data folder as the programs see it.
measure() {
    local system=$1 backend=$2 run=$3 floor=$4 game=$5 dir=$6 r
    local -a f=() g4=() g1=()
    for ((r = 0; r < rounds; r++)); do
        f+=("$(per_frame $run "$floor")")
        g4+=("$(per_frame $run "$game" --seed 1 "ld:$dir/base" "ld:$dir/kl")")
        g1+=("$(per_frame $run "$game" --seed 1 --keys "$zoom1" "ld:$dir/base" "ld:$dir/kl")")
    done
    local mf m4 m1
    mf=$(median "${f[@]}")
    m4=$(median "${g4[@]}")
    m1=$(median "${g1[@]}")
    awk -v s="$system" -v b="$backend" -v f="$mf" -v a="$m4" -v c="$m1" 'BEGIN {
        printf "%-6s %-6s %9.2f %9.2f %6.2fx %9.2f %6.2fx\n", s, b, f, a, a / f, c, c / f }'
}

echo "CPU ms per frame, median of $rounds rounds of frames $few to $many"
printf '%-6s %-6s %9s %9s %7s %9s %7s\n' system back floor zoom4 ratio zoom1 ratio
export SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 1024x768x24" env SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 bash -c "
  set -euo pipefail
  $(declare -f cpu per_frame median measure)
  few=$few; many=$many; rounds=$rounds; zoom1='$zoom1'
  measure Linux gl '' '$linux/tools/floor/vrem_floor_gl' '$linux/tools/replay/vrem_replay_gl' '$data'
  measure Linux sdl2d '' '$linux/tools/floor/vrem_floor_sdl2d' '$linux/tools/replay/vrem_replay' '$data'
"
if [ -x "$windows/tools/replay/vrem_replay_d3d9.exe" ]; then
    # shellcheck source=../scripts/wine-env.sh
    source "$root/scripts/wine-env.sh"
    trap vrem_wine_down EXIT
    for backend in gl d3d9; do
        measure wine "$backend" "bash $root/scripts/wine-run" \
            "$windows/tools/floor/vrem_floor_$backend.exe" \
            "$windows/tools/replay/vrem_replay_$backend.exe" "Z:$data"
    done
fi
