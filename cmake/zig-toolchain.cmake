# What every toolchain file for zig's compilers shares: zig 0.11 brings
# clang, the C libraries and the linkers of macOS and of musl on Linux, for
# a build from Linux. The toolchain file sets CMAKE_SYSTEM_NAME,
# CMAKE_SYSTEM_PROCESSOR and ENTROPY_ZIG_TARGET, zig's name of the target,
# then includes this file. cmake/install-zig installs zig where it is
# looked for here.
find_program(ENTROPY_ZIG zig
    HINTS $ENV{XDG_CACHE_HOME}/entropy/zig-0.11.0 $ENV{HOME}/.cache/entropy/zig-0.11.0)
if(NOT ENTROPY_ZIG)
    message(FATAL_ERROR "zig 0.11 was not found: run cmake/install-zig, or give its path as ENTROPY_ZIG")
endif()
# CMake's checks read this file again in projects of their own, which see
# no cache: the path found or given goes with them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ENTROPY_ZIG)
# zig's compilers and archiver are words of the one program: the compiler
# takes them as its first arguments, the archive rules after the program.
set(CMAKE_C_COMPILER ${ENTROPY_ZIG} cc -target ${ENTROPY_ZIG_TARGET})
set(CMAKE_CXX_COMPILER ${ENTROPY_ZIG} c++ -target ${ENTROPY_ZIG_TARGET})
set(CMAKE_AR ${ENTROPY_ZIG} CACHE FILEPATH "zig, whose ar makes the archives")
set(CMAKE_RANLIB ${ENTROPY_ZIG} CACHE FILEPATH "zig, whose ranlib indexes the archives")
foreach(language C CXX)
    set(CMAKE_${language}_ARCHIVE_CREATE "<CMAKE_AR> ar qc <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${language}_ARCHIVE_APPEND "<CMAKE_AR> ar q <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${language}_ARCHIVE_FINISH "<CMAKE_RANLIB> ranlib <TARGET>")
endforeach()
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/zig-rules.cmake)
# CMake wants install_name_tool on Apple systems, to rewrite the paths of
# shared libraries on install; the tool installs none, and LLVM's stands in.
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
    find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool llvm-install-name-tool-14 REQUIRED)
endif()

# Debian packages GoogleTest for glibc only: the suite builds it from the
# googletest package's sources.
set(ENTROPY_GOOGLETEST_SOURCE_DIR /usr/src/googletest)
