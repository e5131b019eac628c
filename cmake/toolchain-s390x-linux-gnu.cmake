# IBM Z Linux (64-bit, big-endian) with Debian's cross compiler, run under
# user-mode qemu.
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-cross-toolchain.cmake)
