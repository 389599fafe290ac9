#!/usr/bin/env bash
# Installs Debian's emscripten, then builds zlib, SDL2, libpng, libzip, libogg
# and libvorbis for the web (WebAssembly) from Debian's own source packages,
# static, into a prefix cached by their versions (VREM_WEB_CACHE, default
# /var/cache/vrem-web). emscripten's own system libraries come prebuilt with
# Debian's package.
#   bash scripts/web-deps.sh            builds what is missing
#   bash scripts/web-deps.sh --prefix   only prints the prefix's folder
# Progress goes to standard error; the prefix is the last line of standard output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VREM_JOBS:-2}
cache=${VREM_WEB_CACHE:-/var/cache/vrem-web}
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
sources=(zlib libsdl2 libpng1.6 libzip libogg libvorbis)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# emscripten's JavaScript optimiser finds acorn among Debian's node modules.
export NODE_PATH=/usr/share/nodejs

packages=(emscripten cmake ninja-build pkgconf dpkg-dev xz-utils zip unzip)

# Prints the seconds since the given start time, to one decimal.
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }
say() { echo "web-deps: $*" >&2; }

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

# Adds deb-src beside every deb entry of the deb822 files and of a one-line
# sources.list. Returns 0 when something changed.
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
  if [ -f "$f" ] && grep -qE '^[[:space:]]*deb[[:space:]]' "$f" &&
    ! grep -qE '^[[:space:]]*deb-src[[:space:]]' "$f"; then
    sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" | $SUDO tee -a "$f" >/dev/null
    changed=0
  fi
  return $changed
}

# Prints one line per ingredient of the prefix; fails when one is unknown.
manifest() {
  local dsc s args=()
  for s in "${sources[@]}"; do args+=("$s/$release"); done
  dsc=$(apt-get source --print-uris "${args[@]}" 2>/dev/null | grep -o "[^/' ]*\.dsc'" | tr -d "'" | sort)
  [ "$(echo "$dsc" | grep -c .)" -eq ${#sources[@]} ] || { say "source packages unknown: deb-src missing?"; return 1; }
  echo "$dsc"
  dpkg-query -W -f='${Package} ${Version}\n' emscripten
  sha256sum "$root/scripts/web-deps.sh" "$root/cmake/emscripten.cmake" | cut -c1-64
}

# Configures, builds and installs one CMake project into the prefix; the log is
# kept in the work folder and shown when a step fails.
build_lib() {
  local name=$1 src=$2 t0=$EPOCHREALTIME
  shift 2
  local log="$work/$name.log"
  if ! { cmake -S "$src" -B "$work/build-$name" -G Ninja \
           -DCMAKE_TOOLCHAIN_FILE="$root/cmake/emscripten.cmake" -DVREM_WEB_PREFIX="$prefix" \
           -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
           -DBUILD_SHARED_LIBS=OFF "$@" &&
         cmake --build "$work/build-$name" -j "$jobs" &&
         cmake --install "$work/build-$name"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    say "$name failed, log: $log"
    return 1
  fi
  say "$name built in $(since "$t0") s"
}

# CMake's check_type_size reads a size out of the compiled test program,
# which it cannot do in emscripten's output (every size comes out as 7): the
# results for wasm32, as cache entries that spare the checks (NAME=SIZE...).
sizes() {
  local entry
  for entry in "$@"; do echo "-D${entry} -DHAVE_${entry%%=*}=TRUE"; done
}

# zlib through its own configure script: Debian's source leaves out the
# Windows files its CMake build names.
build_zlib() {
  local t0=$EPOCHREALTIME log="$work/zlib.log"
  if ! (cd "$1" && CC=emcc AR=emar RANLIB=emranlib CFLAGS=-O2 ./configure --static \
          --prefix="$prefix" && make -j "$jobs" libz.a && make install) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    say "zlib failed, log: $log"
    return 1
  fi
  say "zlib built in $(since "$t0") s"
}

# Checks that every library's .pc file describes it for a static link.
check_pkgconfig() {
  local m
  for m in sdl2 libpng zlib libzip ogg vorbis vorbisfile vorbisenc; do
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --static --exists "$m" ||
      { say "bad .pc: $m"; return 1; }
  done
}

t_all=$EPOCHREALTIME
install_packages
if enable_deb_src || ! ls /var/lib/apt/lists/*_source_Sources* >/dev/null 2>&1; then
  say "refreshing package lists for the source packages"
  $SUDO apt-get update -qq
fi
prefix="$cache/$(manifest | sha256sum | cut -c1-16)"
if [ "${1:-}" = "--prefix" ]; then echo "$prefix"; exit 0; fi
if [ -f "$prefix/.complete" ]; then
  say "cached: $prefix"
  echo "$prefix"
  exit 0
fi

$SUDO mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$prefix/.complete" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/vrem-web-build.XXXXXX")
  sdl=""
  trap '[ -n "$sdl" ] && kill "$sdl" 2>/dev/null; rm -rf "$work"' EXIT
  rm -rf "$prefix"
  mkdir -p "$prefix"
  t0=$EPOCHREALTIME
  args=()
  for s in "${sources[@]}"; do args+=("$s/$release"); done
  (cd "$work" && apt-get source -qq -o APT::Sandbox::User=root "${args[@]}" >/dev/null)
  say "sources fetched and unpacked in $(since "$t0") s"
  src() { find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1; }

  build_zlib "$(src zlib)"
  # SDL's configure step runs some 200 checks, one compiler after another,
  # most of its time: the other libraries build meanwhile.
  build_lib sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=OFF &
  sdl=$!
  build_lib libpng "$(src libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix"
  build_lib libzip "$(src libzip)" -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_ZSTD=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOC=OFF -DZLIB_ROOT="$prefix" $(sizes SIZEOF_OFF_T=8 SIZEOF_SIZE_T=4)
  build_lib libogg "$(src libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF \
    $(sizes INT16_SIZE=2 UINT16_SIZE=2 U_INT16_SIZE=2 INT32_SIZE=4 UINT32_SIZE=4 U_INT32_SIZE=4 \
      INT64_SIZE=8 SHORT_SIZE=2 INT_SIZE=4 LONG_SIZE=4 LONG_LONG_SIZE=8)
  build_lib libvorbis "$(src libvorbis)" -DBUILD_TESTING=OFF
  wait "$sdl"
  sdl=""
  check_pkgconfig
  manifest >"$prefix/manifest.txt"
  touch "$prefix/.complete"
fi
say "prefix ready: $prefix ($(du -sh "$prefix" | cut -f1), total $(since "$t_all") s)"
echo "$prefix"
