#!/usr/bin/env bash
# Times MaskOverlap beside pygame's Mask.overlap on the same workloads and
# checks that every answer agrees; exits non-zero on a disagreement.
#
#   bash bench/overlap_vs_pygame.sh [BUILD_DIR] [--rounds N] [--reps N] [--before OLD_TIMING]
#
# BUILD_DIR (default build-release) is configured as a release build and only
# the timing program is built. --before times another build's
# vrem_overlap_timing in the same rounds, for before-and-after figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-release
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build=$1
  shift
fi
if ! /usr/bin/python3 -c 'import pygame' 2>/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y python3-pygame || { apt-get update && apt-get install -y python3-pygame; }
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVREM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target vrem_overlap_timing >/dev/null
exec /usr/bin/python3 bench/overlap_vs_pygame.py "$build/bench/vrem_overlap_timing" "$@"
