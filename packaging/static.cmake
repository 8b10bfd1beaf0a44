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
# libc6-dev package for the program's processor (a .deb file): the program
# then carries that one, unpacked into the build tree, its libraries and
# start files found before the toolchain's. The release links its static
# programs so with the very version of the machine's own libc6-dev, so that
# one source of the GNU C Library, which it carries, serves all three.
set(VETTORE_GLIBC "" CACHE FILEPATH
    "A Debian libc6-dev package (.deb) whose C library the static program carries, in place of the toolchain's own")
set(glibc_link "")
if(VETTORE_GLIBC)
  set(glibc ${CMAKE_CURRENT_BINARY_DIR}/glibc)
  file(REMOVE_RECURSE ${glibc})
  execute_process(COMMAND dpkg-deb -R ${VETTORE_GLIBC} ${glibc}
                  RESULT_VARIABLE failed ERROR_VARIABLE why)
  file(GLOB libc ${glibc}/usr/lib/*/libc.a)
  if(failed OR NOT libc)
    message(FATAL_ERROR "VETTORE_GLIBC: ${VETTORE_GLIBC} is no libc6-dev package that "
                        "dpkg-deb can unpack, with a libc.a: ${why}")
  endif()
  get_filename_component(libdir ${libc} DIRECTORY)
  set(glibc_link -B${libdir}/ -L${libdir})
  target_link_options(vettore PRIVATE ${glibc_link})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VETTORE_GLIBC})
  message(STATUS "The program carries the C library of ${VETTORE_GLIBC}")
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
