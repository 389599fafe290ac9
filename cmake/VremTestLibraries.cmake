# What the tests and the benchmarks both build on: writers of the media formats
# the tests make, and a program run under a memory limit with its time and peak
# measured (the hostile start-up tests and their benchmark).
set(VREM_TESTS_DIR ${PROJECT_SOURCE_DIR}/tests)
add_library(vrem_test_media STATIC ${VREM_TESTS_DIR}/SoundTestFiles.cpp)
target_include_directories(vrem_test_media PUBLIC ${VREM_TESTS_DIR})
target_link_libraries(vrem_test_media PRIVATE PkgConfig::VORBISENC)
vrem_use_options(vrem_test_media)
if(WIN32)
  add_library(vrem_limited_run STATIC ${VREM_TESTS_DIR}/LimitedRunWin32.cpp)
  target_link_libraries(vrem_limited_run PUBLIC psapi)
else()
  add_library(vrem_limited_run STATIC ${VREM_TESTS_DIR}/LimitedRunPosix.cpp)
endif()
target_include_directories(vrem_limited_run PUBLIC ${VREM_TESTS_DIR})
vrem_use_options(vrem_limited_run)
