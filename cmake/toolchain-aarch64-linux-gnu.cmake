# 64-bit Arm Linux with Debian's cross compiler, run under user-mode qemu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ENTROPY_TRIPLET aarch64-linux-gnu)
set(ENTROPY_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-cross-toolchain.cmake)
