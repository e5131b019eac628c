# What every toolchain file for a Linux target run under user-mode qemu
# shares. The toolchain file sets CMAKE_SYSTEM_PROCESSOR, then includes this
# file, which reads from the table of targets the GNU triplet of Debian's
# cross compiler, also the multiarch name of the target's libraries, and the
# name of qemu's program for the target.
set(CMAKE_SYSTEM_NAME Linux)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
entropy_linux_target(${CMAKE_SYSTEM_PROCESSOR} ENTROPY triplet qemu)
set(ENTROPY_TRIPLET ${ENTROPY_triplet})
set(ENTROPY_QEMU ${ENTROPY_qemu})
set(CMAKE_CXX_COMPILER ${ENTROPY_TRIPLET}-g++)
# GoogleTest, where the suite builds it from its sources, needs C too.
set(CMAKE_C_COMPILER ${ENTROPY_TRIPLET}-gcc)
# Libraries of the target's architecture, such as libgtest-dev:ARCH.
set(CMAKE_LIBRARY_ARCHITECTURE ${ENTROPY_TRIPLET})

find_program(ENTROPY_QEMU_PROGRAM NAMES ${ENTROPY_QEMU}-static ${ENTROPY_QEMU} REQUIRED)
# The guest's root is the cross compiler's C library. Once libc6:ARCH is
# installed too, the guest's loader would read the host's ld.so.cache and
# take libc.so.6 from that package, a glibc other than the loader's own, and
# a forked guest would then hang or crash. The library path keeps loader and
# libraries from the cross compiler's copy.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${ENTROPY_QEMU_PROGRAM};-L;/usr/${ENTROPY_TRIPLET};-E;LD_LIBRARY_PATH=/usr/${ENTROPY_TRIPLET}/lib")
