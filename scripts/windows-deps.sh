#!/usr/bin/env bash
# Installs what the Windows cross build and its wine tests need, then builds
# SDL2, libpng, libzip, libogg, libvorbis, GCC's libbacktrace and GoogleTest
# for 64-bit Windows from Debian's own source packages, static, into a prefix
# cached by their versions.
# Progress goes to standard error; the prefix is the last line of standard output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VREM_JOBS:-2}
cache=${VREM_WIN_CACHE:-/var/cache/vrem-win64}
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev libz-mingw-w64-dev googletest
  build-essential cmake ninja-build pkgconf dpkg-dev xz-utils zip unzip
  wine wine64 xvfb xauth x11-utils x11-apps xdotool imagemagick libgl1 libgl1-mesa-dri libglx-mesa0)

# Prints the seconds since the given start time, to one decimal.
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

# Prints the CPU seconds of finished child processes from a saved `times` output.
child_cpu() {
  awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); s += a[1] * 60 + a[2] } }
       END { printf "%.1f", s }' "$1"
}

# Prints a progress line on standard error.
say() { echo "windows-deps: $*" >&2; }

# Installs the packages that are missing; refreshes the package lists only then.
install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# Adds deb-src beside every deb entry of the configured archive, in both the
# deb822 files and a one-line sources.list. Returns 0 when something changed.
enable_deb_src() {
  local changed=1 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    if grep -qE '^Types:[[:space:]]*deb[[:space:]]*$' "$f"; then
      $SUDO sed -i -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$f"
      changed=0
    fi
  done
  f=/etc/apt/sources.list
  if [ -f "$f" ] && grep -qE '^[[:space:]]*deb[[:space:]]' "$f"; then
    local extra
    extra=$(awk '/^[[:space:]]*deb-src[[:space:]]/ { sub(/^[[:space:]]*deb-src/, "deb"); have[$0] = 1; next }
                 /^[[:space:]]*deb[[:space:]]/ { line[++n] = $0 }
                 END { for (i = 1; i <= n; i++) { l = line[i]; sub(/^[[:space:]]*/, "", l)
                         if (!(l in have)) { sub(/^deb/, "deb-src", l); print l } } }' "$f")
    if [ -n "$extra" ]; then
      echo "$extra" | $SUDO tee -a "$f" >/dev/null
      changed=0
    fi
  fi
  return $changed
}

# Prints whether apt knows any source index.
have_source_lists() { ls /var/lib/apt/lists/*_source_Sources* >/dev/null 2>&1; }

# Configures, builds and installs one CMake project into the prefix; the log is
# kept in the work folder and shown when a step fails.
build_lib() {
  local name=$1 src=$2 t0=$EPOCHREALTIME
  shift 2
  local log="$work/$name.log"
  times >"$work/cpu0"
  if ! { cmake -S "$src" -B "$work/build-$name" -G Ninja \
           -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DVREM_WIN_PREFIX="$prefix" \
           -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
           -DBUILD_SHARED_LIBS=OFF "$@" &&
         cmake --build "$work/build-$name" -j "$jobs" &&
         cmake --install "$work/build-$name"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    say "$name failed, log: $log"
    return 1
  fi
  times >"$work/cpu1"
  local cpu
  cpu=$(awk -v a="$(child_cpu "$work/cpu0")" -v b="$(child_cpu "$work/cpu1")" \
    'BEGIN { printf "%.1f", b - a }')
  say "$name built in $(since "$t0") s ($cpu s CPU, load $(cut -d' ' -f1 /proc/loadavg))"
}

# libbacktrace, for the fault report's source lines, from GCC's own sources:
# its C files for PE/COFF and DWARF, built with a configuration written here.
build_libbacktrace() {
  local t0=$EPOCHREALTIME
  (cd "$work" && apt-get source -qq --download-only -o APT::Sandbox::User=root \
     gcc-12/"$release" >/dev/null)
  tar -xzf "$work"/gcc-12_*.orig.tar.gz -C "$work" --wildcards '*/gcc-*-dfsg.tar.xz'
  tar -xJf "$(find "$work" -name 'gcc-*-dfsg.tar.xz' | head -n1)" -C "$work" \
    --wildcards --no-wildcards-match-slash 'gcc-*/libbacktrace/*' 'gcc-*/include/*'
  local src out="$work/build-libbacktrace"
  src=$(find "$work" -maxdepth 2 -type d -name libbacktrace | head -n1)
  mkdir -p "$out"
  printf '%s\n' '#define HAVE_ATOMIC_FUNCTIONS 1' '#define HAVE_SYNC_FUNCTIONS 1' \
    '#define HAVE_DECL_STRNLEN 1' '#define HAVE_DECL_GETPAGESIZE 0' '#define HAVE_INTTYPES_H 1' \
    '#define HAVE_STDINT_H 1' '#define HAVE_STDLIB_H 1' '#define HAVE_STRING_H 1' \
    '#define HAVE_SYS_STAT_H 1' '#define HAVE_SYS_TYPES_H 1' '#define HAVE_UNISTD_H 1' \
    '#define HAVE_GETIPINFO 1' '#define STDC_HEADERS 1' '#define SIZEOF_CHAR 1' \
    '#define SIZEOF_INT 4' '#define SIZEOF_LONG 4' '#define SIZEOF_SHORT 2' \
    '#define SIZEOF_VOID_P 8' >"$out/config.h"
  sed -e 's/@BACKTRACE_SUPPORTED@/1/; s/@BACKTRACE_USES_MALLOC@/1/' \
    -e 's/@BACKTRACE_SUPPORTS_THREADS@/1/; s/@BACKTRACE_SUPPORTS_DATA@/0/' \
    "$src/backtrace-supported.h.in" >"$out/backtrace-supported.h"
  echo '#include <stdint.h>' >"$out/gstdint.h"
  local f
  for f in atomic backtrace dwarf fileline pecoff posix print read alloc sort state simple; do
    x86_64-w64-mingw32-gcc-posix -O2 -g -I"$out" -I"$src" -I"$src/../include" \
      -c "$src/$f.c" -o "$out/$f.o"
  done
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libbacktrace.a" "$out"/*.o
  cp "$src/backtrace.h" "$out/backtrace-supported.h" "$out/gstdint.h" "$prefix/include/"
  say "libbacktrace built in $(since "$t0") s"
}

# Makes the prefix's pkg-config files describe the static libraries fully.
fix_pkgconfig() {
  local pc="$prefix/lib/pkgconfig"
  # zlib comes from Debian's mingw package, in the compiler's own folders; its
  # .pc would add them as -I, ahead of the compiler's system headers.
  if [ ! -f "$pc/zlib.pc" ]; then
    local v
    v=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' /usr/x86_64-w64-mingw32/include/zlib.h)
    printf '%s\n' 'Name: zlib' 'Description: zlib compression library (mingw-w64 package)' \
      "Version: $v" 'Libs: -lz' 'Cflags:' >"$pc/zlib.pc"
  fi
  # zip.h imports its functions from a DLL unless ZIP_STATIC is defined.
  grep -q ZIP_STATIC "$pc/libzip.pc" || sed -i -E 's/^(Cflags:.*)$/\1 -DZIP_STATIC/' "$pc/libzip.pc"
  local m
  for m in sdl2 libpng zlib libzip ogg vorbis vorbisfile vorbisenc gtest gtest_main; do
    PKG_CONFIG_LIBDIR="$pc" pkg-config --static --exists "$m" || { say "bad .pc: $m"; return 1; }
  done
}

t_all=$EPOCHREALTIME
t0=$EPOCHREALTIME
install_packages
say "packages ready in $(since "$t0") s"

t0=$EPOCHREALTIME
if enable_deb_src || ! have_source_lists; then
  say "refreshing package lists for the source packages"
  $SUDO apt-get update -qq
fi
prefix=$(bash "$root/scripts/windows-prefix.sh")
say "source lists ready in $(since "$t0") s"

if [ -f "$prefix/.complete" ]; then
  say "cached: $prefix (total $(since "$t_all") s)"
  echo "$prefix"
  exit 0
fi

$SUDO mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$prefix/.complete" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/vrem-win-build.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  rm -rf "$prefix"
  mkdir -p "$prefix"

  t0=$EPOCHREALTIME
  (cd "$work" && apt-get source -qq -o APT::Sandbox::User=root libsdl2/"$release" \
     libpng1.6/"$release" libzip/"$release" libogg/"$release" libvorbis/"$release" >/dev/null)
  say "sources fetched and unpacked in $(since "$t0") s ($(du -shc "$work"/*.tar.* | tail -1 | cut -f1))"
  src() { find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1; }

  build_lib sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  build_lib libpng "$(src libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_USE_STATIC_LIBS=ON
  build_lib libzip "$(src libzip)" -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF \
    -DENABLE_LZMA=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  build_lib libogg "$(src libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
  build_lib libvorbis "$(src libvorbis)" -DBUILD_TESTING=OFF
  build_lib googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  build_libbacktrace

  fix_pkgconfig
  bash "$root/scripts/windows-prefix.sh" --manifest >"$prefix/manifest.txt"
  touch "$prefix/.complete"
fi
say "prefix ready: $prefix ($(du -sh "$prefix" | cut -f1), total $(since "$t_all") s)"
echo "$prefix"
