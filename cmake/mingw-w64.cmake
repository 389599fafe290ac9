# Cross build for 64-bit Windows with Debian's mingw-w64 compilers. The posix
# thread model is the one with std::thread and std::mutex. Libraries come from
# the prefix that scripts/windows-deps.sh builds: pass it as -DVREM_WIN_PREFIX=
# or in the environment variable of that name; without either, the prefix that
# scripts/windows-prefix.sh names is used. Programs run under wine through
# scripts/wine-run, which needs the environment of scripts/wine-env.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VREM_WIN_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VREM_WIN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VREM_WIN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VREM_WIN_TRIPLE}-windres)

get_filename_component(_vrem_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(NOT VREM_WIN_PREFIX AND NOT "$ENV{VREM_WIN_PREFIX}" STREQUAL "")
  set(VREM_WIN_PREFIX "$ENV{VREM_WIN_PREFIX}")
endif()
if(NOT VREM_WIN_PREFIX)
  execute_process(COMMAND bash "${_vrem_root}/scripts/windows-prefix.sh" --check
    OUTPUT_VARIABLE VREM_WIN_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _vrem_rc)
  if(NOT _vrem_rc EQUAL 0)
    message(FATAL_ERROR "No Windows library prefix: run scripts/windows-deps.sh first")
  endif()
endif()
set(VREM_WIN_PREFIX "${VREM_WIN_PREFIX}" CACHE PATH "Prefix of the Windows libraries")
# try_compile projects load this file again without the cache.
set(ENV{VREM_WIN_PREFIX} "${VREM_WIN_PREFIX}")

# Look for libraries, headers and packages only in the prefix and the mingw
# runtime; programs (generators, pkg-config) come from the host.
set(CMAKE_FIND_ROOT_PATH "${VREM_WIN_PREFIX}" /usr/${VREM_WIN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ZLIB_USE_STATIC_LIBS ON CACHE BOOL "")

# Only the prefix's .pc files, with their private parts: every library is static.
set(ENV{PKG_CONFIG_LIBDIR} "${VREM_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments to supply to pkg-config")

# Programs import only Windows' own DLLs, so nothing needs shipping beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR "${_vrem_root}/scripts/wine-run")
