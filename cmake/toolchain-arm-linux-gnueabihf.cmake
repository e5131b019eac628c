# 32-bit Arm Linux (ARMv7 with hard float, Debian's armhf) with Debian's
# cross compiler, run under user-mode qemu.
set(CMAKE_SYSTEM_PROCESSOR armv7)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-cross-toolchain.cmake)
