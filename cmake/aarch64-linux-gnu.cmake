# Cross-compiling for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu;
# programs built for the target run under qemu-aarch64 (Debian's qemu-user),
# so ctest and gtest_discover_tests run the tests the same way as natively.
#
#   cmake -S . -B build/arm64 --toolchain cmake/aarch64-linux-gnu.cmake
#
# Libraries and headers are looked up in the Debian sysroot, never among the
# host's; a package built for the target elsewhere (GoogleTest) is named by
# its <Package>_DIR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(DATAFALA_AARCH64_SYSROOT /usr/aarch64-linux-gnu CACHE PATH
    "Where the target's C library and loader are (qemu's -L)")
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(DATAFALA_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${DATAFALA_QEMU_AARCH64};-L;${DATAFALA_AARCH64_SYSROOT}")

set(CMAKE_FIND_ROOT_PATH ${DATAFALA_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
