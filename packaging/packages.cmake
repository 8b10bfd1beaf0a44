# Included by CMakeLists.txt. The packages: `cpack` makes them in the build
# tree; packaging/release makes the whole release, the source release and
# the RPMs included. They are the same, byte for byte, whoever makes them,
# wherever and when: every time in them is that of the latest entry of
# packaging/debian/changelog (SOURCE_DATE_EPOCH, which packaging/cpack.cmake
# takes from there when it is not set).
#
# Windows and the page: a zip. Linux: the tarball, made from a staged install
# by packaging/archive.cmake (cpack's External generator), and the Debian
# package, made by cpack's own DEB generator.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
string(REGEX REPLACE "-(amd64|x64)$" "-x86_64" CPACK_SYSTEM_NAME "${CPACK_SYSTEM_NAME}")
string(REGEX REPLACE "-arm64$" "-aarch64" CPACK_SYSTEM_NAME "${CPACK_SYSTEM_NAME}")
string(REGEX MATCH "[^-]+$" processor "${CPACK_SYSTEM_NAME}")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_VENDOR "The vettore authors")
set(CPACK_PACKAGE_CONTACT "The vettore authors <vettore@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "asks for up to ten whole numbers greater than zero and writes them back")
set(CPACK_PACKAGE_DESCRIPTION [[
vettore is a small interactive console program. It asks how many numbers
will follow (1 to 10), asks for each number until it gets one greater than
zero, and writes the numbers back on one line. Its texts are Italian.
.
It reads its answers from a terminal, a pipe or a file, with exact output
and a status of 1 and one line on standard error when the input ends early
or the output cannot be written.]])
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

# The Linux packages. A static build (VETTORE_STATIC) makes the "any Linux"
# tarball, whose program runs on any Linux of its processor; for 32-bit
# ARM also the armhf Debian package, for Raspberry Pi OS 32-bit, whose
# program is that static one too, since Debian's armhf libraries need
# ARMv7 and the Pi 1 and the Zero are ARMv6. A dynamic build makes the
# Debian package and the RPM, linked with the system's libraries as the
# distributions ask.
if(VETTORE_STATIC)
  set(CPACK_GENERATOR External)
  set(CPACK_VETTORE_ARCHIVE tar-gz)
  # packaging/stage.cmake writes the notices of what the link took.
  set(CPACK_VETTORE_LINK_MAP ${CMAKE_CURRENT_BINARY_DIR}/vettore.map)
  if(processor STREQUAL "x86_64")
    set(CPACK_VETTORE_NOTICES_FOR x86-64)
  elseif(processor STREQUAL "aarch64")
    set(CPACK_VETTORE_NOTICES_FOR "64-bit ARM (aarch64)")
  else()
    set(CPACK_VETTORE_NOTICES_FOR "32-bit ARM (${processor} and later)")
  endif()
  if(processor MATCHES "^armv")
    list(APPEND CPACK_GENERATOR DEB)
  endif()
else()
  set(CPACK_GENERATOR DEB)
endif()
# packaging/cpack.cmake fails without gzip, which the manual page and the
# Debian changelog need.
set(CPACK_VETTORE_GZIP "${GZIP}")
# packaging/stage.cmake takes the .comment section out with it.
set(CPACK_VETTORE_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_VETTORE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_NAME vettore)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CPACK_VETTORE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The processor the program is built for, in Debian's words, which need
# not be the one that builds it.
if(processor STREQUAL "x86_64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
elseif(processor STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(processor MATCHES "^armv")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${processor})
endif()
if(VETTORE_STATIC)
  # A static program needs no library: no Depends.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
else()
  # Depends from dpkg-shlibdeps, which packaging/cpack.cmake points at the
  # libraries of the processor the program is built for.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The RPM's recipe, which builds the program again from the source release
# (packaging/release makes the RPMs with it). Its Summary begins with a
# capital, as RPM's do; its description has blank lines where Debian's has
# a dot; its changelog is the Debian changelog's.
if(NOT VETTORE_STATIC)
  find_program(VETTORE_PYTHON NAMES python3 python)
  if(VETTORE_PYTHON)
    string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
    string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    set(VETTORE_RPM_SUMMARY "${first}${rest}")
    string(REPLACE "\n.\n" "\n\n" VETTORE_RPM_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
    execute_process(
      COMMAND ${VETTORE_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/pack.py
              --rpm-changelog ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog
      OUTPUT_VARIABLE VETTORE_RPM_CHANGELOG OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    configure_file(packaging/rpm/recipe.in vettore.rpmbuild @ONLY NO_SOURCE_PERMISSIONS)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 packaging/debian/changelog)
  endif()
endif()
