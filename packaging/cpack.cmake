# Read by cpack once for each kind of package, before it makes it.

# Every time in a package is that of the latest entry of the Debian
# changelog, as dpkg takes it, so that the same sources give the same bytes
# whoever packs them and whenever, from a clone or from the source release.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(parsechangelog dpkg-parsechangelog)
  if(parsechangelog)
    execute_process(
      COMMAND ${parsechangelog} -l ${CPACK_VETTORE_SOURCE_DIR}/debian/changelog -STimestamp
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed ERROR_VARIABLE why)
  else()
    set(why "there is no dpkg-parsechangelog, of Debian's dpkg-dev")
  endif()
  if(NOT parsechangelog OR failed OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR
      "The packages take their times from the latest entry of "
      "debian/changelog, which could not be read (${why}). Set "
      "SOURCE_DATE_EPOCH to the time to use, in seconds since 1970.")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\", "
                      "not a number of seconds since 1970")
endif()

# packaging/pack.py packs the archives and fixes the Debian package.
find_program(python NAMES python3 python REQUIRED)

# The archives hold the program and the licence as it stands; the armhf
# package holds the licence in Debian's form (packaging/stage.cmake), and
# its changelog.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(parts program debian)
else()
  set(parts program licence)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(part IN LISTS parts)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS
       ${CPACK_VETTORE_BINARY_DIR} vettore ${part} /)
endforeach()

# The manual page and the Debian package's changelog go in gzipped: without
# gzip the build installed the page as it is, and left the changelog out.
if(CPACK_VETTORE_ARCHIVE STREQUAL "tar-gz" AND NOT CPACK_VETTORE_GZIP)
  message(FATAL_ERROR
    "The Linux packages need gzip for the manual page and the Debian "
    "changelog, and the build found none. Install gzip and configure the "
    "build again.")
endif()
