# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DD88CUT_BUILD_TESTS=OFF -DD88CUT_BUILD_BENCHMARKS=OFF
#
# The .exe is linked statically, so it runs on Windows or under Wine without
# the MinGW runtime DLLs (libgcc, libstdc++, winpthread) beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32 CACHE STRING "Target triple of the MinGW-w64 tools")
set(MINGW_SYSROOT /usr/${MINGW_TRIPLE} CACHE PATH "Where the MinGW-w64 headers and libraries live")

# Debian's default compilers have no std::mutex (the win32 thread model);
# the Windows test build asks for the posix ones, which GoogleTest needs.
set(MINGW_THREADS "" CACHE STRING "Thread model of the MinGW-w64 compilers: empty for the default, or posix")
set(mingw_suffix "")
if(MINGW_THREADS)
    set(mingw_suffix -${MINGW_THREADS})
endif()
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc${mingw_suffix})
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++${mingw_suffix})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# No link time in the PE header, so that two builds of a commit give the same
# .exe; the header's checksum then follows from the bytes alone.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Libraries and headers come from the target's tree only, programs from the host.
set(CMAKE_FIND_ROOT_PATH ${MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
