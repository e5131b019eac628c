# A static PIE needs no C library on the system that runs it, so one binary
# runs on every Linux system of its architecture, whatever its C library.
option(ENTROPY_STATIC "Link the tool as a static PIE, for release tarballs" OFF)
if(NOT ENTROPY_STATIC)
    return()
endif()

include(CheckPIESupported)

# CMake links a position-independent executable with its own -pie, which
# would come after a -static-pie given as a link option and win; naming
# -static-pie as CMake's PIE link flag keeps the executable static.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_LINK_OPTIONS_PIE ${CMAKE_CXX_COMPILE_OPTIONS_PIE} -static-pie)
check_pie_supported()
