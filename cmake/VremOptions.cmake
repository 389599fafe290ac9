# Compile options of the project, as targets to link rather than global flags.
#   vrem_options      warnings (and -Werror with VREM_WERROR), debug lines for the
#                     fault report; every target of the project links it
#   vrem_sanitize     AddressSanitizer + UBSan with VREM_SANITIZE; with VREM_FUZZ
#                     also libFuzzer's coverage (only fuzz/ links libFuzzer)
#   vrem_float_rules  every operation rounded to single precision as written: no
#                     contraction into fused multiply-add, no fast-math; a usage
#                     requirement of the game library
include_guard(GLOBAL)

set(VREM_GNU_LIKE "$<OR:$<CXX_COMPILER_ID:GNU>,$<CXX_COMPILER_ID:Clang>,$<CXX_COMPILER_ID:AppleClang>>")

add_library(vrem_options INTERFACE)
target_compile_options(vrem_options INTERFACE
  "$<${VREM_GNU_LIKE}:-g;-Wall;-Wextra;-Wpedantic;-Wshadow>"
  "$<$<CXX_COMPILER_ID:MSVC>:/W4;/Zi>")
if(VREM_WERROR)
  target_compile_options(vrem_options INTERFACE
    "$<${VREM_GNU_LIKE}:-Werror>" "$<$<CXX_COMPILER_ID:MSVC>:/WX>")
endif()

add_library(vrem_sanitize INTERFACE)
if(VREM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VREM_FUZZ needs clang: CC=clang CXX=clang++")
  endif()
  target_compile_options(vrem_sanitize INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  target_link_options(vrem_sanitize INTERFACE -fsanitize=address,undefined)
elseif(VREM_SANITIZE)
  target_compile_options(vrem_sanitize INTERFACE
    "$<${VREM_GNU_LIKE}:-fsanitize=address,undefined;-fno-sanitize-recover=undefined;-fno-omit-frame-pointer>")
  target_link_options(vrem_sanitize INTERFACE "$<${VREM_GNU_LIKE}:-fsanitize=address,undefined>")
endif()

add_library(vrem_float_rules INTERFACE)
target_compile_options(vrem_float_rules INTERFACE
  "$<${VREM_GNU_LIKE}:-ffp-contract=off;-fno-fast-math>"
  "$<$<CXX_COMPILER_ID:MSVC>:/fp:precise>")

# Gives `target` the project's options and, unless NO_SANITIZE, the sanitizers.
# NO_SANITIZE still links the sanitizer runtime: the libraries it links may be
# instrumented.
function(vrem_use_options target)
  cmake_parse_arguments(ARG "NO_SANITIZE" "" "" ${ARGN})
  target_link_libraries(${target} PRIVATE vrem_options)
  if(ARG_NO_SANITIZE)
    if(VREM_SANITIZE)
      target_link_options(${target} PRIVATE "$<${VREM_GNU_LIKE}:-fsanitize=address,undefined>")
    endif()
  else()
    target_link_libraries(${target} PRIVATE vrem_sanitize)
  endif()
endfunction()
