# 64-bit Arm Linux with Debian's cross compiler, run under user-mode qemu with
# the cross compiler's C library as the guest's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Libraries of the arm64 architecture, such as libgtest-dev:arm64.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

find_program(QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
# Once libc6:arm64 is installed, the guest's loader would read the host's
# ld.so.cache and take libc.so.6 from the multiarch package, a glibc other
# than the loader's own, and every fork in the guest would then hang. The
# library path keeps loader and libraries from the cross compiler's copy.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${QEMU_AARCH64};-L;/usr/aarch64-linux-gnu;-E;LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib")
