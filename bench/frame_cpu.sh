#!/usr/bin/env bash
# Per-frame CPU time of the game's frame loop on each rendering back-end, on
# Linux and, when the Windows build is there, under wine: the replay tool on
# the back-end (a real window on a private X display, pacing off) runs the
# start scene for FEW and then MANY frames, and the difference in CPU time
# over the difference in frames is what one frame costs, start-up excluded.
# Usage: bench/frame_cpu.sh [FEW] [MANY]   (default 60 and 1260)
# Needs build/ (and build-win/ for Windows), both with their data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
few=${1:-60}
many=${2:-1260}
linux=${VREM_LINUX_BUILD:-$root/build}
windows=${VREM_WIN_BUILD:-$root/build-win}

# Prints the user + system CPU seconds of running the command.
cpu() {
    local out
    out=$(mktemp)
    /usr/bin/time -o "$out" -f '%U %S' "$@" >/dev/null 2>&1 || true
    awk '{ print $1 + $2 }' "$out"
    rm -f "$out"
}

# Prints the milliseconds of CPU per frame of `program` run through `runner`.
per_frame() {
    local runner=$1 program=$2 data=$3 a b
    a=$(cpu $runner "$program" --frames "$few" --seed 1 "ld:$data/base" "ld:$data/kl")
    b=$(cpu $runner "$program" --frames "$many" --seed 1 "ld:$data/base" "ld:$data/kl")
    awk -v a="$a" -v b="$b" -v n=$((many - few)) 'BEGIN { printf "%.3f", (b - a) * 1000 / n }'
}

printf '%-8s %-10s %-32s %s\n' system back-end program "CPU ms per frame"
export SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 1024x768x24" env SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 bash -c "
  $(declare -f cpu per_frame); few=$few; many=$many
  printf '%-8s %-10s %-32s %s\n' Linux gl 'vrem_replay_gl (as vrem_gl)' \
    \$(per_frame '' '$linux/tools/replay/vrem_replay_gl' '$linux/data')
  printf '%-8s %-10s %-32s %s\n' Linux sdl2d 'vrem_replay (as vrem_dx9)' \
    \$(SDL_VIDEODRIVER=x11 per_frame '' '$linux/tools/replay/vrem_replay' '$linux/data')
"
if [ -x "$windows/tools/replay/vrem_replay_d3d9.exe" ]; then
    # shellcheck source=../scripts/wine-env.sh
    source "$root/scripts/wine-env.sh"
    trap vrem_wine_down EXIT
    for backend in gl d3d9; do
        printf '%-8s %-10s %-32s %s\n' wine "$backend" "vrem_replay_$backend.exe" \
            "$(per_frame "bash $root/scripts/wine-run" \
                "$windows/tools/replay/vrem_replay_$backend.exe" "Z:$linux/data")"
    done
fi
