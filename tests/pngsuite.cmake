# The PNG test-suite check decodes each image a second way with libpng.
if(TARGET test_pngsuite)
  target_link_libraries(test_pngsuite PRIVATE PkgConfig::PNG)
endif()
