# 64-bit RISC-V Linux with Debian's cross compiler, run under user-mode qemu.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-cross-toolchain.cmake)
# Debian 12 packages no GoogleTest for riscv64, which is not one of its
# release architectures: the suite builds it from the googletest package's
# sources.
set(ENTROPY_GOOGLETEST_SOURCE_DIR /usr/src/googletest)
