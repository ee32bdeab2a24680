# Cross build for 64-bit ARM Linux (Debian arm64: g++-aarch64-linux-gnu,
# libc6-dev-arm64-cross), run under qemu-aarch64 (qemu-user):
#
#   cmake --preset arm64
set(LINUX_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(D88CUT_DEB_ARCH arm64)
set(QEMU_PROGRAM qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
