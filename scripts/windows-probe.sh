#!/usr/bin/env bash
# Proves the Windows cross build end to end on the probe in tools/winprobe:
# packages and libraries (scripts/windows-deps.sh), configure with the mingw-w64
# toolchain, build, then ctest under wine. Prints how long each step took.
# Usage: scripts/windows-probe.sh [BUILD_DIR]   (default build-winprobe)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-winprobe}
jobs=${VREM_JOBS:-2}
times=()

# Prints the seconds since the given start time, to one decimal.
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

t0=$EPOCHREALTIME
prefix=$(bash "$root/scripts/windows-deps.sh" | tail -n 1)
times+=("packages and libraries: $(since "$t0") s")
for m in sdl2 libpng libzip vorbisfile; do
  echo "pkg-config --static $m: $(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --static --cflags --libs $m)"
done

t0=$EPOCHREALTIME
cmake -S "$root/tools/winprobe" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DVREM_WIN_PREFIX="$prefix" >/dev/null
times+=("configure: $(since "$t0") s")

t0=$EPOCHREALTIME
cmake --build "$build" -j "$jobs"
times+=("build: $(since "$t0") s")

t0=$EPOCHREALTIME
# shellcheck source=wine-env.sh
source "$root/scripts/wine-env.sh"
trap vrem_wine_down EXIT
times+=("wine start (Xvfb, wineboot): $(since "$t0") s")

t0=$EPOCHREALTIME
rc=0
ctest --test-dir "$build" --output-on-failure --timeout 300 || rc=$?
times+=("tests under wine: $(since "$t0") s")

printf '%s\n' "${times[@]}"
exit $rc
