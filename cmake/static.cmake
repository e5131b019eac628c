# A static binary needs no C library on the system that runs it, so one
# binary runs on every Linux system of its architecture, whatever its C
# library. It is a static PIE where the toolchain can link one, and a static
# executable, at a fixed address, where it cannot; ENTROPY_STATIC_KIND says
# which. A toolchain that links neither stops the configuration: the
# fallback of a plain link would give a dynamic binary.
#
# Windows builds are always static: linked dynamically, the program would
# need MinGW's C++, GCC and stack-protector DLLs, which no Windows has.
if(WIN32)
    add_link_options(-static)
    return()
endif()
option(ENTROPY_STATIC "Link the tool statically, for release tarballs" OFF)
if(NOT ENTROPY_STATIC)
    return()
endif()
if(APPLE)
    message(FATAL_ERROR "ENTROPY_STATIC: macOS has no static executables, as Apple links every program to libSystem; configure without it")
endif()

include(CheckPIESupported)
include(CheckLinkerFlag)

# CMake links a position-independent executable with its own -pie, which
# would come after a -static-pie given as a link option and win; naming
# -static-pie as CMake's PIE link flag keeps the executable static.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_LINK_OPTIONS_PIE ${CMAKE_CXX_COMPILE_OPTIONS_PIE} -static-pie)
check_pie_supported(LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(ENTROPY_STATIC_KIND static-pie)
    return()
endif()

# A C library without the start file of a static PIE (rcrt1.o), as Debian
# 12 ships for 32-bit Arm, RISC-V, IBM Z and POWER, still links a static
# executable.
check_linker_flag(CXX -static ENTROPY_LINKER_HAS_STATIC)
if(NOT ENTROPY_LINKER_HAS_STATIC)
    message(FATAL_ERROR "ENTROPY_STATIC: ${CMAKE_CXX_COMPILER} links neither a static PIE nor a static executable")
endif()
add_link_options(-static)
set(ENTROPY_STATIC_KIND static-executable)
message(STATUS "No static PIE with this C library: linking a static executable")
