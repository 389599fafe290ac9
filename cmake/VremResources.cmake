# The Windows resources of a shipped program: the icon (VREM_ICON_DIR/vrem.ico,
# drawn by the data generator), the version information and the application
# manifest, compiled in by windres from an .rc file made for each program.
#   vrem_program_resources(TARGET DESCRIPTION text [BUILD b380])
# Elsewhere it does nothing.
include_guard(GLOBAL)

if(WIN32)
  enable_language(RC)
endif()
set(VREM_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/resources)

function(vrem_program_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(R "" "DESCRIPTION;BUILD" "" ${ARGN})
  set(VREM_RC_NAME ${target})
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(VREM_RC_FILE ${target}${suffix})
  set(VREM_RC_DESCRIPTION "${R_DESCRIPTION}")
  set(VREM_RC_BUILD "")
  if(R_BUILD)
    set(VREM_RC_BUILD "VALUE \"Build\", \"${R_BUILD}\"\n      VALUE \"Comments\", \"Vrem! ${R_BUILD}, v${PROJECT_VERSION_MINOR}\"")
  endif()
  set(VREM_RC_ICON ${VREM_ICON_DIR}/vrem.ico)
  get_filename_component(VREM_RC_MANIFEST ${VREM_RESOURCE_DIR}/vrem.manifest ABSOLUTE)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${VREM_RESOURCE_DIR}/vrem.rc.in ${rc} @ONLY)
  # An object library of their own: windres takes none of the program's
  # compile options and definitions.
  add_library(${target}_resources OBJECT ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
                              "${VREM_RC_ICON};${VREM_RC_MANIFEST}")
  add_dependencies(${target}_resources vrem_icons)
  target_link_libraries(${target} PRIVATE ${target}_resources)
endfunction()
