# Cross-build for Linux on 64-bit ARM with Debian's g++-aarch64-linux-gnu;
# the tests run the program under qemu-user (Debian's qemu-user).
set(processor aarch64)
set(triple aarch64-linux-gnu)
set(qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
