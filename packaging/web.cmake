# Included by CMakeLists.txt for a build with emscripten (the web preset).
# The same main.cpp gives two programs:
# - vettore.js, for node: it reads and writes node's own standard input
#   and output (NODERAWFS), and its exit status is node's; the suite runs
#   it under node, as it runs the Windows program under Wine;
# - pagina/, the page: index.html, its stylesheet and pagina.js, and
#   vettore.js, which runs the program in the page, waiting for what the
#   user types (Asyncify) where a browser never blocks. It opens straight
#   from its folder, with no server: the WebAssembly is inside vettore.js
#   (SINGLE_FILE), and nothing is fetched. Served over HTTP, it is also
#   an app, with its manifest, its icons and a service worker that keeps
#   its files for use offline.
# Each program's memory is WebAssembly's 16 MiB, which cannot grow. Each
# option goes on its own, not through SHELL:, so that a path that holds a
# blank or a quote reaches emcc whole; none of them appears twice.
set(web ${CMAKE_CURRENT_SOURCE_DIR}/packaging/web)
target_link_options(vettore PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=0 --js-library ${web}/node-lib.js)
set_property(TARGET vettore APPEND PROPERTY LINK_DEPENDS ${web}/node-lib.js)

add_executable(vettore-pagina main.cpp)
target_compile_features(vettore-pagina PRIVATE cxx_std_17)
target_compile_options(vettore-pagina PRIVATE $<TARGET_PROPERTY:vettore,COMPILE_OPTIONS>)
set_target_properties(vettore-pagina PROPERTIES
  CXX_EXTENSIONS OFF OUTPUT_NAME vettore
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/pagina
  LINK_DEPENDS "${web}/console.js;${web}/istanzia.js")
target_link_options(vettore-pagina PRIVATE
  -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=Vettore -sSINGLE_FILE=1
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=0 -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['fd_read']"
  --js-library ${web}/console.js --pre-js ${web}/istanzia.js LINKER:--trace)
# What the link took, for the notices that the page's zip carries.
set(VETTORE_WEB_TRACE ${CMAKE_CURRENT_BINARY_DIR}/pagina.trace)
set_target_properties(vettore-pagina PROPERTIES CXX_LINKER_LAUNCHER
  "sh;${web}/traccia.sh;${VETTORE_WEB_TRACE};${CMAKE_CXX_LINKER_LAUNCHER}")
set_property(TARGET vettore-pagina APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${VETTORE_WEB_TRACE})
# The page's folder, as the zip has it, but for its texts: README.txt and
# the licences, which the install adds. The service worker keeps the
# others, and is written once they are all there.
set(VETTORE_PAGE_FILES index.html pagina.css pagina.js vettore.js manifest.json icona.svg
    icona-192.png icona-512.png)
foreach(file index.html pagina.css pagina.js manifest.json)
  configure_file(${web}/${file} pagina/${file} COPYONLY)
endforeach()
set(icons pagina/icona.svg pagina/icona-192.png pagina/icona-512.png)
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_custom_command(
  OUTPUT ${icons}
  COMMAND ${Python3_EXECUTABLE} ${web}/icona.py pagina
  DEPENDS ${web}/icona.py
  COMMENT "Drawing the page's icons"
  VERBATIM)
string(REPLACE ";" "," kept "${VETTORE_PAGE_FILES}")
list(TRANSFORM VETTORE_PAGE_FILES PREPEND ${CMAKE_CURRENT_BINARY_DIR}/pagina/ OUTPUT_VARIABLE inputs)
add_custom_command(
  OUTPUT pagina/servizio.js
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${web}/servizio.js.in
          -DOUT=${CMAKE_CURRENT_BINARY_DIR}/pagina/servizio.js
          -DDIR=${CMAKE_CURRENT_BINARY_DIR}/pagina "-DFILES=${kept}" -P ${web}/servizio.cmake
  DEPENDS ${inputs} vettore-pagina ${web}/servizio.js.in ${web}/servizio.cmake
  COMMENT "Writing the page's service worker"
  VERBATIM)
add_custom_target(pagina ALL DEPENDS pagina/servizio.js ${icons})
list(APPEND VETTORE_PAGE_FILES servizio.js)
