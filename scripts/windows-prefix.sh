#!/usr/bin/env bash
# Prints the folder that holds (or will hold) the Windows libraries built by
# windows-deps.sh. The folder is named after everything that goes into them:
# the Debian source versions (GCC's for libbacktrace), the cross compiler and runtime, zlib, GoogleTest
# and the build recipe, so any change gives a fresh folder.
# With --check it fails unless that folder is complete.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${VREM_WIN_CACHE:-/var/cache/vrem-win64}
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

# Prints one line per ingredient of the prefix; fails when one is unknown.
manifest() {
  local dsc
  dsc=$(apt-get source --print-uris libsdl2/"$release" libpng1.6/"$release" libzip/"$release" \
    libogg/"$release" libvorbis/"$release" gcc-12/"$release" 2>/dev/null |
    grep -o "[^/' ]*\.dsc'" | tr -d "'" | sort)
  [ "$(echo "$dsc" | grep -c .)" -eq 6 ] || { echo "source packages unknown: deb-src missing?" >&2; return 1; }
  echo "$dsc"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
    binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
  sha256sum "$here/windows-deps.sh" "$here/../cmake/mingw-w64.cmake" | cut -c1-64
}

m=$(manifest)
prefix="$cache/$(echo "$m" | sha256sum | cut -c1-16)"
if [ "${1:-}" = "--manifest" ]; then echo "$m"; exit 0; fi
if [ "${1:-}" = "--check" ] && [ ! -f "$prefix/.complete" ]; then
  echo "not built yet: $prefix (run scripts/windows-deps.sh)" >&2
  exit 1
fi
echo "$prefix"
