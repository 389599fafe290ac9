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

# Windows has only its own DLLs, and every library is built static: where a
# package names an import library (a .pc file's -lz found as libz.dll.a), the
# static archive beside it is linked instead, so no program imports zlib1.dll.
if(WIN32)
  foreach(package SDL2 LIBZIP PNG VORBIS VORBISENC)
    get_target_property(libs PkgConfig::${package} INTERFACE_LINK_LIBRARIES)
    set(static_libs)
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^(.*)\\.dll\\.a$")
        if(NOT EXISTS "${CMAKE_MATCH_1}.a")
          message(FATAL_ERROR "${package} links the import library ${lib}, and no static archive")
        endif()
        set(lib "${CMAKE_MATCH_1}.a")
      endif()
      list(APPEND static_libs "${lib}")
    endforeach()
    set_target_properties(PkgConfig::${package} PROPERTIES INTERFACE_LINK_LIBRARIES "${static_libs}")
  endforeach()
  get_target_property(zlib ZLIB::ZLIB IMPORTED_LOCATION)
  if(zlib MATCHES "\\.dll\\.a$")
    message(FATAL_ERROR "zlib is the import library ${zlib}; ZLIB_USE_STATIC_LIBS needs CMake 3.24")
  endif()
endif()

if(NOT WIN32 AND NOT EMSCRIPTEN)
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
