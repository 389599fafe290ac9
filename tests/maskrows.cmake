# The mask checks write their own BMP files with the hostile-data writers.
if(TARGET test_maskrows)
  pkg_check_modules(MASKROWS_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
  target_link_libraries(test_maskrows PRIVATE PkgConfig::LIBZIP ZLIB::ZLIB PkgConfig::MASKROWS_VORBISENC)
endif()
