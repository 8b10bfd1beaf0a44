# Cross-build for Linux on 32-bit ARM with Debian's g++-arm-linux-gnueabi
# (armel: ARMv5TE and later, software floating point), whose C and C++
# libraries run on every Raspberry Pi, the ARMv6 ones (Pi 1, Zero) included:
# Debian's armhf libraries need ARMv7. With -DVETTORE_STATIC=ON the program
# carries them, and so runs on an armhf system too, Raspberry Pi OS 32-bit
# among them. The tests run it under qemu-user (Debian's qemu-user) as an
# ARM1176, the processor of the Pi 1 and the Zero, where it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv6)

set(triple arm-linux-gnueabi)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QEMU qemu-arm)
if(QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU} -cpu arm1176 -L /usr/${triple})
endif()
