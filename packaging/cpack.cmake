# Read by cpack once for each kind of package, before it makes it.

# Every time in a package is that of the latest entry of the Debian
# changelog, as dpkg takes it, so that the same sources give the same bytes
# whoever packs them and whenever, from a clone or from the source release.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(python NAMES python3 python REQUIRED)
  execute_process(
    COMMAND ${python} ${CPACK_VETTORE_SOURCE_DIR}/packaging/pack.py
            --epoch ${CPACK_VETTORE_SOURCE_DIR}/packaging/debian/changelog
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR
      "The packages take their times from the latest entry of "
      "packaging/debian/changelog, which could not be read (${why}). Set "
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

# The archives hold the program and the licence as it stands; the Debian
# package holds the licence in Debian's form, and its changelog.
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

if(CPACK_GENERATOR STREQUAL "DEB")
  # dpkg-shlibdeps reads the libraries, and their Debian symbols files, of
  # the processor that the program is built for: for another one than the
  # machine's own, dpkg must know that processor as a foreign architecture
  # with the program's libraries installed for it (dpkg --add-architecture
  # arm64; apt-get install libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64).
  set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
