# Included by CMakeLists.txt for a build with emscripten (the web preset).
# The same main.cpp gives two programs:
# - vettore.js, for node: it reads and writes node's own standard input
#   and output (NODERAWFS), and its exit status is node's; the suite runs
#   it under node, as it runs the Windows program under Wine;
# - pagina/, the page: index.html, pagina.js and vettore.js, which runs the
#   program in the page, waiting for what the user types (Asyncify) where a
#   browser never blocks. It opens straight from its folder, with no
#   server: the WebAssembly is inside vettore.js (SINGLE_FILE), and nothing
#   is fetched.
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
  LINK_DEPENDS ${web}/console.js)
target_link_options(vettore-pagina PRIVATE
  -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=Vettore -sSINGLE_FILE=1
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=0 -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['fd_read']"
  --js-library ${web}/console.js LINKER:--trace)
# What the link took, for the notices that the page's zip carries.
set(VETTORE_WEB_TRACE ${CMAKE_CURRENT_BINARY_DIR}/pagina.trace)
set_target_properties(vettore-pagina PROPERTIES CXX_LINKER_LAUNCHER
  "sh;${web}/traccia.sh;${VETTORE_WEB_TRACE};${CMAKE_CXX_LINKER_LAUNCHER}")
set_property(TARGET vettore-pagina APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${VETTORE_WEB_TRACE})
foreach(file index.html pagina.js)
  configure_file(${web}/${file} pagina/${file} COPYONLY)
endforeach()
