# 32-bit x86 Linux with Debian's cross compiler. The binaries run natively on
# an x86-64 host that has the i386 C and C++ runtime (libc6-i386, lib32stdc++6).
# The compiler's triplet is the table of targets'.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
entropy_linux_target(${CMAKE_SYSTEM_PROCESSOR} ENTROPY triplet)
set(CMAKE_CXX_COMPILER ${ENTROPY_triplet}-g++)
# Libraries of the i386 architecture, such as libgtest-dev:i386.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
