# Cross build for 32-bit ARM Linux with hardware floating point, as on a
# Raspberry Pi (Debian armhf: g++-arm-linux-gnueabihf,
# libc6-dev-armhf-cross), run under qemu-arm (qemu-user):
#
#   cmake --preset armhf
set(LINUX_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(D88CUT_DEB_ARCH armhf)
set(QEMU_PROGRAM qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# GCC notes on every std::initializer_list argument that its passing changed
# in GCC 7.1; all the code here is built by one compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
