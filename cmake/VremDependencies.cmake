# Every third-party package the project uses, found once.
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
# The encoder: the data generator and the tests make their own Ogg Vorbis files.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
find_package(ZLIB REQUIRED)

if(NOT WIN32)
  # The popup menu's font on X11.
  pkg_check_modules(SDL2TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
endif()

if(VREM_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VREM_BENCH)
  find_package(benchmark REQUIRED)
endif()
