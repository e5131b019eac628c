# 64-bit Arm Linux with Debian's cross compiler, run under user-mode qemu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-cross-toolchain.cmake)
