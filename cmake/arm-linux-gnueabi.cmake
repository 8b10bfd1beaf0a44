# Cross-build for Linux on 32-bit ARM with Debian's g++-arm-linux-gnueabi
# (armel: ARMv5TE and later, software floating point), whose C and C++
# libraries run on every Raspberry Pi, the ARMv6 ones (Pi 1, Zero) included:
# Debian's armhf libraries need ARMv7. With -DVETTORE_STATIC=ON the program
# carries them, and so runs on an armhf system too, Raspberry Pi OS 32-bit
# among them. The tests run it under qemu-user as an ARM1176, the processor
# of the Pi 1 and the Zero.
set(processor armv6)
set(triple arm-linux-gnueabi)
set(qemu qemu-arm -cpu arm1176)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
