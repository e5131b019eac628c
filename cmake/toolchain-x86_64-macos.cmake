# macOS on 64-bit x86, cross-compiled and linked through zig's clang and
# Mach-O linker, for macOS 11.7 and later. Nothing here runs a Mach-O
# program: its build preset builds the programs alone, to be read.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ENTROPY_ZIG_TARGET x86_64-macos.11.7)
include(${CMAKE_CURRENT_LIST_DIR}/zig-toolchain.cmake)
