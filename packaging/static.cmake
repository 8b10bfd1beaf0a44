# Included by CMakeLists.txt for -DVETTORE_STATIC=ON: the Linux program
# linked statically, the C library, libstdc++ and libgcc inside it, so that
# it needs no library of the system it runs on, nor its loader, and runs on
# any Linux kernel its C library supports, whatever C library the system
# has, or none. Where the toolchain has static-pie (its C library's start
# file rcrt1.o), the program is position-independent and relocates itself
# at start-up, so that its addresses are random as a PIE's are; elsewhere
# (Debian's armel toolchain, for the 32-bit ARM program) it is a plain
# static program at a fixed address. CMake's own -pie would win over
# -static-pie, so the target is given neither of CMake's PIE settings.
#
# The C library is the toolchain's own, unless VETTORE_GLIBC names a Debian
# libc6-dev package for the program's processor (a .deb file), or
# VETTORE_PINNED_GLIBC asks for the one of the version that
# packaging/glibc-version pins, which the static presets do: the package
# is downloaded into the build tree (apt-get download) and the program
# carries that one, unpacked there, its headers, libraries and start files
# found before the toolchain's. The release's three static programs so
# carry one GNU C Library, whose one source it holds, whatever version of
# it the machine or the cross toolchains have.
set(VETTORE_GLIBC "" CACHE FILEPATH
    "A Debian libc6-dev package (.deb) whose C library the static program carries, in place of the toolchain's own")
option(VETTORE_PINNED_GLIBC
       "Without VETTORE_GLIBC, carry Debian's libc6-dev at the version of packaging/glibc-version, downloaded into the build tree"
       OFF)
set(glibc_deb ${VETTORE_GLIBC})
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                OUTPUT_VARIABLE triplet OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT glibc_deb AND VETTORE_PINNED_GLIBC)
  file(STRINGS packaging/glibc-version pin REGEX "^[^#]")
  list(LENGTH pin lines)
  if(NOT lines EQUAL 1)
    message(FATAL_ERROR "packaging/glibc-version gives ${lines} versions, not one")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/glibc-version)
  execute_process(COMMAND dpkg-architecture -t ${triplet} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX REPLACE "^[0-9]+:" "" file_version "${pin}")
  set(glibc_deb ${CMAKE_CURRENT_BINARY_DIR}/libc6-dev_${file_version}_${arch}.deb)
  if(NOT EXISTS ${glibc_deb})
    message(STATUS "Downloading libc6-dev:${arch}=${pin} (packaging/glibc-version)")
    execute_process(COMMAND apt-get download libc6-dev:${arch}=${pin}
                    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
    # apt's own words for what it could not do, as one line.
    string(REGEX MATCHALL "E: [^\n]*" why "${said}")
    string(REPLACE ";" " " why "${why}")
    if(why MATCHES "Version .* was not found")
      message(FATAL_ERROR "Debian's archive no longer serves libc6-dev ${pin} for ${arch} "
                          "(${why}): raise the version in packaging/glibc-version to the "
                          "one it serves")
    elseif(failed OR NOT EXISTS ${glibc_deb})
      message(FATAL_ERROR "apt-get download libc6-dev:${arch}=${pin} failed (${why}): apt "
                          "gives another architecture's packages once dpkg knows it "
                          "(dpkg --add-architecture ${arch}, then apt-get update)")
    endif()
  endif()
endif()
set(glibc_link "")
if(glibc_deb)
  set(glibc ${CMAKE_CURRENT_BINARY_DIR}/glibc)
  file(REMOVE_RECURSE ${glibc})
  execute_process(COMMAND dpkg-deb -R ${glibc_deb} ${glibc}
                  RESULT_VARIABLE failed ERROR_VARIABLE why)
  file(GLOB libc ${glibc}/usr/lib/*/libc.a)
  if(failed OR NOT libc)
    message(FATAL_ERROR "VETTORE_GLIBC: ${glibc_deb} is no libc6-dev package that "
                        "dpkg-deb can unpack, with a libc.a: ${why}")
  endif()
  get_filename_component(libdir ${libc} DIRECTORY)
  # A library that is a linker script (libm.a on x86-64) names the
  # system's own libraries by their absolute paths: it is to name the
  # package's, quoted for a build tree whose path has a blank.
  file(GLOB libraries ${libdir}/*.a)
  foreach(library IN LISTS libraries)
    file(READ ${library} head LIMIT 64)
    if(head MATCHES "^/\\* GNU ld script")
      file(READ ${library} script)
      string(REGEX REPLACE "([ (])(/usr/[^ )]+)" "\\1\"${glibc}\\2\"" script "${script}")
      file(WRITE ${library} "${script}")
    endif()
  endforeach()
  set(glibc_link -B${libdir}/ -L${libdir})
  target_link_options(vettore PRIVATE ${glibc_link})
  # Its headers, in place of those of the toolchain's C library: the
  # compiler's own folders that come before those are named first, the
  # package's after them (the compiler drops its later copies of the
  # same folders), so that the headers the package lacks, the kernel's,
  # are still the toolchain's, found after the package's.
  set(before "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(EXISTS ${dir}/features.h OR EXISTS ${dir}/gnu/stubs.h)
      break()
    endif()
    list(APPEND before ${dir})
  endforeach()
  foreach(dir IN LISTS before ITEMS ${glibc}/usr/include/${triplet} ${glibc}/usr/include)
    target_compile_options(vettore PRIVATE -isystem${dir})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${glibc_deb})
  message(STATUS "The program carries the C library of ${glibc_deb}")
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_QUIET ON)
set(CMAKE_REQUIRED_FLAGS -fPIE)
set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie ${glibc_link})
check_cxx_source_compiles("int main() {}" VETTORE_HAS_STATIC_PIE)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(VETTORE_HAS_STATIC_PIE)
  target_compile_options(vettore PRIVATE -fPIE)
  target_link_options(vettore PRIVATE -static-pie)
  message(STATUS "The program is linked static-pie")
else()
  target_link_options(vettore PRIVATE -static)
  message(STATUS "The program is linked static, at a fixed address: the "
                 "toolchain has no static-pie")
endif()
# The link map says what of the libraries went into the program, and so
# whose notices its packages must carry (packaging/notices.py).
target_link_options(vettore PRIVATE
  "LINKER:-Map=${CMAKE_CURRENT_BINARY_DIR}/vettore.map")
set_property(TARGET vettore APPEND PROPERTY ADDITIONAL_CLEAN_FILES vettore.map)
