# Shared by the Linux cross toolchain files: Debian's cross compilers for
# LINUX_TRIPLE, the target's libraries and headers from its tree under /usr,
# and qemu-user to run what is built (the tests, gtest_discover_tests).
# Set LINUX_TRIPLE, CMAKE_SYSTEM_PROCESSOR, D88CUT_DEB_ARCH and QEMU_PROGRAM
# before including it.
set(CMAKE_SYSTEM_NAME Linux)

set(LINUX_SYSROOT /usr/${LINUX_TRIPLE} CACHE PATH "Where the target's headers and libraries live")
set(CMAKE_C_COMPILER ${LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLE}-g++)

# The architecture the .deb is for: dpkg --print-architecture names the build
# machine's.
set(D88CUT_DEB_ARCH ${D88CUT_DEB_ARCH} CACHE STRING "Debian architecture of the packages")

# GoogleTest cross-built from its Debian sources and installed under a prefix
# (packaging/release.sh does it) is found there, like the target's libraries.
set(D88CUT_CROSS_PREFIX "" CACHE PATH "A prefix of libraries built for the target, such as GoogleTest")
set(CMAKE_FIND_ROOT_PATH ${LINUX_SYSROOT} ${D88CUT_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(D88CUT_QEMU ${QEMU_PROGRAM})
if(D88CUT_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${D88CUT_QEMU} -L ${LINUX_SYSROOT})
endif()
