# 64-bit Windows with Debian's MinGW-w64 cross compiler (posix threads), run
# under Wine: wine64 only, as no 32-bit program is built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Headers and libraries of the target only; programs of the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# A PE file carries the time it was linked: none, so that two builds are
# byte for byte the same.
add_link_options(LINKER:--no-insert-timestamp)

# Debian packages GoogleTest for Linux only: the suite builds it from the
# googletest package's sources.
set(ENTROPY_GOOGLETEST_SOURCE_DIR /usr/src/googletest)

# Debian installs Wine's loader and server outside PATH. wine-run starts the
# programs with a lasting server and a booted prefix of their own.
find_program(ENTROPY_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
find_program(ENTROPY_WINESERVER64 wineserver64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine-run;${ENTROPY_WINE64};${ENTROPY_WINESERVER64})
