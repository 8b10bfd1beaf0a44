# Build for the browser and for node with Debian's emscripten: the program
# as WebAssembly, in one JavaScript file each (build-web/vettore.js for
# node, build-web/pagina/ for the page). The tests run the node program
# under node, as the platform file below sets the emulator.
execute_process(COMMAND em-config EMSCRIPTEN_ROOT
                OUTPUT_VARIABLE root OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR NOT EXISTS "${root}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "The web build needs emscripten (Debian's emscripten): "
                      "em-config gave no EMSCRIPTEN_ROOT")
endif()
include(${root}/cmake/Modules/Platform/Emscripten.cmake)
# emscripten's optimizer is a node program that needs acorn, which Debian
# installs for node in /usr/share/nodejs, where node does not look unless
# told.
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
