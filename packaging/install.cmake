# Included by CMakeLists.txt. What a user installs, in two parts: the
# program with what tells how to use it, and the licence. On Windows a flat
# folder, with both texts in Windows line ends; elsewhere the usual tree,
# with the manual page compressed as Debian ships it. `cmake --install
# --strip` and the packages strip the program; a plain install keeps what
# the build type gave it.
if(EMSCRIPTEN)
  # The page's folder: the page and its program (packaging/web.cmake), a
  # README and the licence.
  list(TRANSFORM VETTORE_PAGE_FILES PREPEND ${CMAKE_CURRENT_BINARY_DIR}/pagina/
       OUTPUT_VARIABLE page)
  install(FILES ${page} packaging/web/README.txt DESTINATION . COMPONENT program)
  configure_file(LICENSE LICENSE.txt COPYONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION . COMPONENT licence)
  return()
endif()
if(WIN32)
  configure_file(packaging/windows/README.txt README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS vettore RUNTIME DESTINATION . COMPONENT program)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION . COMPONENT program)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION . COMPONENT licence)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS vettore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# The manual page names the project and its version in its footer, as
# project() gives the version; `man ./vettore.1` reads the page in the
# sources, which says the same.
file(READ vettore.1 page)
string(REGEX REPLACE "\n\\.Os[^\n]*" "\n.Os vettore ${PROJECT_VERSION}" page "${page}")
file(CONFIGURE OUTPUT vettore.1 CONTENT "${page}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS vettore.1)
# gzip -9n: the best compression, and no file name or time in the header,
# for the manual page and the armhf package's changelog. A plain install
# without gzip gets the page as it is; the packages need gzip, and
# packaging/cpack.cmake says so.
find_program(GZIP gzip)
if(GZIP)
  set(gzipped "")
  foreach(text ${CMAKE_CURRENT_BINARY_DIR}/vettore.1
               ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog)
    get_filename_component(name ${text} NAME)
    add_custom_command(OUTPUT ${name}.gz
      COMMAND ${GZIP} -9n -c ${text} > ${name}.gz
      DEPENDS ${text} VERBATIM)
    list(APPEND gzipped ${name}.gz)
  endforeach()
  add_custom_target(gzipped ALL DEPENDS ${gzipped})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vettore.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.Debian.gz
          COMPONENT debian EXCLUDE_FROM_ALL)
else()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vettore.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
# The armhf package, which cpack makes of the static build (the other
# Debian packages are dpkg-buildpackage's, from debian/), also holds the
# package's changelog, above, and its lintian overrides: those of debian/,
# and why its program is static. Its copyright file is debian/copyright
# with the stanzas of the libraries inside the program, which
# packaging/stage.cmake adds from the link map. A plain install leaves them
# out.
if(VETTORE_STATIC)
  file(READ debian/vettore.lintian-overrides common)
  file(READ packaging/debian/lintian-overrides-static static)
  file(CONFIGURE OUTPUT lintian-overrides CONTENT "${common}${static}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               debian/vettore.lintian-overrides packaging/debian/lintian-overrides-static)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vettore
          COMPONENT debian EXCLUDE_FROM_ALL)
endif()
