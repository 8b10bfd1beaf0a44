# Included by CMakeLists.txt. The packages that `cpack` makes in the build
# tree: the zips of Windows and the page, the "any Linux" tarballs of the
# static programs, and the armhf Debian package. The Debian packages of the
# dynamic program are dpkg-buildpackage's, from debian/, and its RPMs
# rpmbuild's, from vettore.spec, each built from the source release as the
# families build theirs; packaging/release makes the whole release. They
# are the same, byte for byte, whoever makes them, wherever and when: every
# time in them is that of the latest entry of debian/changelog
# (SOURCE_DATE_EPOCH, which packaging/cpack.cmake takes from there when it
# is not set).
#
# Windows and the page: a zip. The static programs: the tarball, made from
# a staged install by packaging/archive.cmake (cpack's External generator),
# and for 32-bit ARM the Debian package, made by cpack's own DEB generator.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
string(REGEX REPLACE "-(amd64|x64)$" "-x86_64" CPACK_SYSTEM_NAME "${CPACK_SYSTEM_NAME}")
string(REGEX REPLACE "-arm64$" "-aarch64" CPACK_SYSTEM_NAME "${CPACK_SYSTEM_NAME}")
string(REGEX MATCH "[^-]+$" processor "${CPACK_SYSTEM_NAME}")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_VENDOR "The vettore authors")
set(CPACK_PACKAGE_CONTACT "The vettore authors <vettore@example.org>")
# The summary and the description are those of debian/control, written
# once there.
file(READ debian/control control)
string(REGEX MATCH "\nDescription: ([^\n]*)\n((  *[^\n]*\n)*)" description "${control}")
if(NOT description)
  message(FATAL_ERROR "debian/control has no Description")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" CPACK_PACKAGE_DESCRIPTION "${CMAKE_MATCH_2}")
string(STRIP "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS debian/control)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/dist.cmake)
set(CPACK_VETTORE_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_VETTORE_BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR})
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/packaging/archive.cmake)
if(EMSCRIPTEN)
  # The page: a zip of its folder, with the notices of what the link took.
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-web)
  set(CPACK_GENERATOR External)
  set(CPACK_VETTORE_ARCHIVE zip)
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_VETTORE_LINK_MAP ${VETTORE_WEB_TRACE})
  set(CPACK_VETTORE_NOTICES_FOR web)
  include(CPack)
  return()
endif()
if(WIN32)
  set(CPACK_GENERATOR External)
  set(CPACK_VETTORE_ARCHIVE zip)
  if(MINGW)
    # packaging/stage.cmake writes the notices of what the link took.
    set(CPACK_VETTORE_LINK_MAP ${CMAKE_CURRENT_BINARY_DIR}/vettore.map)
  endif()
  include(CPack)
  return()
endif()

# The Linux packages of a static build (VETTORE_STATIC): the "any Linux"
# tarball, whose program runs on any Linux of its processor; for 32-bit
# ARM also the armhf Debian package, for Raspberry Pi OS 32-bit, whose
# program is that static one too, since Debian's armhf libraries need
# ARMv7 and the Pi 1 and the Zero are ARMv6. A dynamic build makes none:
# its packages are built from the source release (above).
if(NOT VETTORE_STATIC)
  return()
endif()
set(CPACK_GENERATOR External)
set(CPACK_VETTORE_ARCHIVE tar-gz)
# packaging/stage.cmake writes the notices of what the link took.
set(CPACK_VETTORE_LINK_MAP ${CMAKE_CURRENT_BINARY_DIR}/vettore.map)
# packaging/notices.py knows each processor by the tarball's name for it.
set(CPACK_VETTORE_NOTICES_FOR ${processor})
if(processor MATCHES "^armv")
  list(APPEND CPACK_GENERATOR DEB)
endif()
# packaging/cpack.cmake fails without gzip, which the manual page and the
# Debian changelog need.
set(CPACK_VETTORE_GZIP "${GZIP}")
# packaging/stage.cmake takes the .comment section out with it.
set(CPACK_VETTORE_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_DEBIAN_PACKAGE_NAME vettore)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's version is the newest entry's of debian/changelog, whose
# upstream part the suite checks against project().
file(STRINGS debian/changelog newest LIMIT_COUNT 1)
string(REGEX MATCH "^vettore \\([^)]*-([^)-]+)\\)" newest "${newest}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS debian/changelog)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
# A static program needs no library: no Depends. packaging/dist.cmake adds
# the Built-Using that names the sources of the libraries inside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
