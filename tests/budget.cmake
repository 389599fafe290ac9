# The budget checks write their own PNG, BMP, WAV, zip and Ogg Vorbis files.
if(TARGET test_budget)
  pkg_check_modules(BUDGET_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
  target_link_libraries(test_budget PRIVATE PkgConfig::LIBZIP ZLIB::ZLIB PkgConfig::BUDGET_VORBISENC)
endif()
