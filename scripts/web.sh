#!/usr/bin/env bash
# Builds the game for the web with Debian's emscripten: the libraries from
# Debian's source packages (cached by their versions, scripts/web-deps.sh),
# the game as a page and the replay tool for node, then writes dist/vrem-web/
# (index.html, vrem.js, vrem.wasm, vrem.data: the data sets) and
# dist/vrem-web.zip. Any static web server serves the folder:
#   cd dist/vrem-web && python3 -m http.server
#   bash scripts/web.sh           the page and the zip
#   bash scripts/web.sh --test    the same, then the browser tests in headless
#                                 Chromium (tests/web/*.test.mjs) and the
#                                 replay traces compared with the Linux
#                                 build's (built first if missing)
# VREM_WEB_BUILD names the build folder (default build-web), VREM_LINUX_BUILD
# the Linux one (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VREM_WEB_BUILD:-$root/build-web}
jobs=${VREM_JOBS:-$(nproc)}
# emscripten's JavaScript optimiser finds acorn among Debian's node modules.
export NODE_PATH=/usr/share/nodejs

# Prints the seconds since the given start time, to one decimal.
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }
say() { echo "web: $*" >&2; }

t0=$EPOCHREALTIME
prefix=$(bash scripts/web-deps.sh | tail -n 1)
say "libraries ready in $(since "$t0") s: $prefix"

t0=$EPOCHREALTIME
# A build configured over another library prefix keeps that prefix's paths
# in its cache: configure it anew.
fresh=()
if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$build/.web-prefix" 2>/dev/null)" != "$prefix" ]; then
  fresh=(--fresh)
fi
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/emscripten.cmake" \
  -DVREM_WEB_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DVREM_WERROR=ON \
  -DVREM_TESTS=OFF -DVREM_BENCH=OFF >/dev/null
echo "$prefix" >"$build/.web-prefix"
cmake --build "$build" -j "$jobs"
say "programs built in $(since "$t0") s"

rm -rf dist/vrem-web dist/vrem-web.zip
mkdir -p dist/vrem-web
cp "$build/pages/vrem.html" dist/vrem-web/index.html
cp "$build/pages/vrem.js" "$build/pages/vrem.wasm" "$build/pages/vrem.data" \
  "$build/pages/vrem.wasm.map" dist/vrem-web/
cp "$build/icons/vrem-32.png" dist/vrem-web/favicon.png
(cd dist/vrem-web && zip -qr ../vrem-web.zip .)
say "wrote dist/vrem-web.zip ($(du -h dist/vrem-web.zip | cut -f1))"

[ "${1:-}" = "--test" ] || exit 0

# The browser tests: Debian's Chromium, driven through the DevTools protocol
# by playwright-core from the npm registry (its own browser download is never
# used).
t0=$EPOCHREALTIME
# Node and npm come with the machine here (Debian's own npm would replace its
# Node); Debian's are installed only where there are none.
extra=()
command -v npm >/dev/null || extra=(nodejs npm)
bash scripts/deps.sh chromium "${extra[@]}" >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
say "test tools ready in $(since "$t0") s"
t0=$EPOCHREALTIME
VREM_WEB_DIST="$root/dist/vrem-web" VREM_WEB_PAGES="$build/pages" \
  node --test tests/web/
say "browser tests passed in $(since "$t0") s"

# Another system's replay tool writes the Linux one's traces bit for bit.
t0=$EPOCHREALTIME
bash scripts/compare-traces.sh web "" node "$build/tools/replay/vrem_replay.js"
say "replay traces compared in $(since "$t0") s"
