# 64-bit little-endian POWER Linux with Debian's cross compiler, run under
# user-mode qemu.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-cross-toolchain.cmake)
