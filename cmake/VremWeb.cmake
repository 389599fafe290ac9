# The browser build (emscripten): the game as a page, and the programs that
# run under node (the data generator while building, the replay tool).
include_guard(GLOBAL)

set(VREM_WEB_DIR ${PROJECT_SOURCE_DIR}/src/platform/web)
# Every page is built here; its source map names files relative to it.
set(VREM_WEB_PAGES_DIR ${CMAKE_BINARY_DIR}/pages)

# A page NAME.html in VREM_WEB_PAGES_DIR from the page's template, the
# program's NAME.js and NAME.wasm, the data sets preloaded into the program's
# file system as NAME.data, and the source map the fault report reads its
# lines from (NAME.wasm.map, loaded only then).
function(vrem_web_page target name)
  add_dependencies(${target} vrem_data)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX .html
    RUNTIME_OUTPUT_DIRECTORY ${VREM_WEB_PAGES_DIR}
    LINK_DEPENDS "${VREM_WEB_DIR}/vrem_page.js;${VREM_WEB_DIR}/vrem_menu.js;${VREM_WEB_DIR}/shell.html;${CMAKE_BINARY_DIR}/data/.generated")
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sDISABLE_EXCEPTION_CATCHING=0
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
    # What SDL's Web Audio output calls of emscripten's library (a file: the
    # names begin with "$", which no shell passes on unquoted).
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${VREM_WEB_DIR}/sdl_library_funcs.json"
    "SHELL:--pre-js ${VREM_WEB_DIR}/vrem_page.js" "SHELL:--pre-js ${VREM_WEB_DIR}/vrem_menu.js"
    "SHELL:--shell-file ${VREM_WEB_DIR}/shell.html"
    "SHELL:--preload-file ${CMAKE_BINARY_DIR}/data/base@/data/base"
    "SHELL:--preload-file ${CMAKE_BINARY_DIR}/data/kl@/data/kl"
    -gsource-map "SHELL:--source-map-base ./")
endfunction()

# A program run under node with the real file system. Compiled at start, as
# this emscripten's streaming compilation takes a file name for a URL.
function(vrem_web_node_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1
    -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sDISABLE_EXCEPTION_CATCHING=0
    -sEXIT_RUNTIME=1)
endfunction()
