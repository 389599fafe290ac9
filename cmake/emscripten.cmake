# Build for the web with Debian's emscripten. Libraries come from the prefix
# that scripts/web-deps.sh builds: pass it as -DVREM_WEB_PREFIX= or in the
# environment variable of that name. Programs that the build runs (the data
# generator) and the replay tool run under node.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(NOT VREM_WEB_PREFIX AND NOT "$ENV{VREM_WEB_PREFIX}" STREQUAL "")
  set(VREM_WEB_PREFIX "$ENV{VREM_WEB_PREFIX}")
endif()
if(NOT VREM_WEB_PREFIX)
  message(FATAL_ERROR "No web library prefix: run scripts/web-deps.sh first")
endif()
set(VREM_WEB_PREFIX "${VREM_WEB_PREFIX}" CACHE PATH "Prefix of the web libraries")
# try_compile projects load this file again without the cache.
set(ENV{VREM_WEB_PREFIX} "${VREM_WEB_PREFIX}")

list(APPEND CMAKE_FIND_ROOT_PATH "${VREM_WEB_PREFIX}")
set(ZLIB_ROOT "${VREM_WEB_PREFIX}")

# Only the prefix's .pc files, with their private parts: every library is static.
set(ENV{PKG_CONFIG_LIBDIR} "${VREM_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments to supply to pkg-config")
