#!/usr/bin/env bash
# Installs what is missing, builds what playing needs (the two game programs,
# the launcher, the replay tool, the data sets and the icon; not the tests),
# installs into ./install and starts the launcher from there. Without a display it
# shows the game working anyway: the scripted demo (walk, run, jump, dash,
# Kill) runs headless and writes screenshots to a folder named at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target vrem_gl vrem_dx9 launcher vrem_replay vrem_data \
  vrem_icons
cmake --install build --prefix "$root/install" >/dev/null

# A display is usable when a Wayland socket is named or the X server answers.
has_display() {
    [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
    [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if has_display; then
    cd "$root/install"
    exec ./launcher
fi

echo "No display found: running a short scripted demo headless instead."
exec bash scripts/demo.sh
