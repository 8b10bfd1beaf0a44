# Included by the toolchain files for Linux on another processor, which set
# first the processor (as CMake names it), the toolchain's triple, and the
# qemu-user command that runs its programs here with its arguments. The
# cross compiler and its C library are Debian's, in /usr/TRIPLE; the tests
# run the program under qemu-user where it is installed, with that library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})

find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

list(POP_FRONT qemu qemu_program)
find_program(QEMU ${qemu_program})
if(QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU} ${qemu} -L /usr/${triple})
endif()
