# macOS on Apple silicon, cross-compiled and linked through zig's clang and
# Mach-O linker, for macOS 11.7 and later, as the x86-64 build. Nothing here
# runs a Mach-O program: its build preset builds the programs alone, to be read.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(ENTROPY_ZIG_TARGET aarch64-macos.11.7)
include(${CMAKE_CURRENT_LIST_DIR}/zig-toolchain.cmake)
