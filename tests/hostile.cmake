# The hostile-data checks write their own PNG, zip and Ogg Vorbis files and run
# the replay tool on them over the generated data sets.
if(TARGET test_hostile AND TARGET vrem_replay)
  pkg_check_modules(HOSTILE_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
  target_link_libraries(test_hostile PRIVATE PkgConfig::LIBZIP ZLIB::ZLIB PkgConfig::HOSTILE_VORBISENC)
  target_compile_definitions(test_hostile PRIVATE VREM_REPLAY="$<TARGET_FILE:vrem_replay>")
  add_dependencies(test_hostile vrem_replay)
  if(TARGET vrem_data)
    add_dependencies(test_hostile vrem_data)
  endif()
endif()
