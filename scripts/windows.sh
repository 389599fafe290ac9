#!/usr/bin/env bash
# Builds the Windows release on Debian: installs the cross compilers and wine,
# builds the third-party libraries from Debian's source packages (cached by
# their versions, scripts/windows-deps.sh), cross-compiles every program and
# writes dist/vrem-win64.zip, the installation folder for Windows.
#   bash scripts/windows.sh           the zip
#   bash scripts/windows.sh --test    the zip, then every Windows test under
#                                     wine on a private X display: the unit
#                                     tests, the replay traces compared with
#                                     the Linux build's (build/, made first
#                                     if missing), then the shipped files'
#                                     imports and resources read
#                                     (tests/test_winfiles.cpp) and the
#                                     installed programs driven from outside
#                                     (tests/test_wine.cpp)
# VREM_WIN_BUILD names the build folder (default build-win), VREM_LINUX_BUILD
# the Linux one (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VREM_WIN_BUILD:-$root/build-win}
jobs=${VREM_JOBS:-$(nproc)}

# Prints the seconds since the given start time, to one decimal.
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }
say() { echo "windows: $*" >&2; }

t0=$EPOCHREALTIME
prefix=$(bash scripts/windows-deps.sh | tail -n 1)
say "libraries ready in $(since "$t0") s: $prefix"

if [ "${1:-}" = "--test" ]; then
  # The tests' display: Xorg's dummy driver at 144 Hz (scripts/wine-env.sh), and
  # xrandr to read its rate; the wine session takes it from the start.
  display_packages=(xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)
  for p in "${display_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      say "installing ${display_packages[*]}"
      SUDO=""
      [ "$(id -u)" -ne 0 ] && SUDO="sudo"
      $SUDO apt-get update -qq
      DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        "${display_packages[@]}" >/dev/null
      break
    fi
  done
fi

# The data generator and the tests run under wine while building and testing.
# shellcheck source=wine-env.sh
source scripts/wine-env.sh
trap vrem_wine_down EXIT

t0=$EPOCHREALTIME
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DVREM_WIN_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVREM_WERROR=ON \
  -DVREM_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
say "programs built in $(since "$t0") s"

rm -rf dist/vrem-win64 dist/vrem-win64.zip
cmake --install "$build" --prefix dist/vrem-win64 >/dev/null
(cd dist/vrem-win64 && zip -qr ../vrem-win64.zip .)
say "wrote dist/vrem-win64.zip ($(du -h dist/vrem-win64.zip | cut -f1))"

[ "${1:-}" = "--test" ] || exit 0


t0=$EPOCHREALTIME
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
say "unit tests under wine passed in $(since "$t0") s"

# Another system's replay tool writes the Linux one's traces bit for bit.
t0=$EPOCHREALTIME
bash scripts/compare-traces.sh windows Z: bash scripts/wine-run "$build/tools/replay/vrem_replay.exe"
say "replay traces compared in $(since "$t0") s"

# The installed programs read and worked from outside, by Linux test programs
# built here for the build machine: first what every shipped file imports and
# carries (icon, version information, manifest), then the programs as a
# player would use them.
cmake -S tests/wine -B "$build/wine-driver" -G Ninja -DVREM_WERROR=ON >/dev/null
cmake --build "$build/wine-driver" -j "$jobs"
export VREM_WINE_INSTALL="$root/dist/vrem-win64" VREM_WINE_TOOLS="$build/tests/win"
t0=$EPOCHREALTIME
"$build/wine-driver/test_winfiles"
say "shipped files checked in $(since "$t0") s: only Windows' own DLLs imported, icon, version information and manifest in every program"
t0=$EPOCHREALTIME
"$build/wine-driver/test_wine"
say "end-to-end tests under wine passed in $(since "$t0") s"
