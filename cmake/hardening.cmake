# The hardening that Debian's packaging gives every binary, and its
# counterpart for Windows. Whoever brings their own flags, as a
# distribution does, can turn it off.
option(ENTROPY_HARDENING "Compile and link with the hardening flags of Debian's packaging" ON)
if(NOT ENTROPY_HARDENING)
    return()
endif()

add_compile_options(-fstack-protector-strong)
# Fortified calls need the optimiser, which a Debug build goes without. A
# compiler may define the macro itself, at another level.
add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

# Windows: ASLR with 64-bit addresses and DEP, the defaults of binutils
# since 2.36 but named all the same, so that an older linker leaves no
# silent hole. MinGW's stack protector and fortified calls live in libssp,
# which the flag links in. The ELF options below mean nothing there.
if(WIN32)
    add_link_options(-fstack-protector-strong LINKER:--dynamicbase,--high-entropy-va,--nxcompat)
    return()
endif()

include(CheckPIESupported)
include(CheckCXXSourceCompiles)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported()

# Whether the toolchain takes a compile flag together with the link options
# it needs: a flag that the compiler only warns about, or that the linker
# rejects, would break a build with warnings as errors, or every link.
function(entropy_check_hardening variable compile_flag)
    set(CMAKE_REQUIRED_FLAGS ${compile_flag})
    set(CMAKE_REQUIRED_LINK_OPTIONS ${ARGN})
    check_cxx_source_compiles("int main() {}" ${variable}
        FAIL_REGEX "argument unused during compilation" FAIL_REGEX "unknown .*(option|argument)"
        FAIL_REGEX "[Uu]nrecogni[sz]ed .*option" FAIL_REGEX "unsupported .*flag")
    if(NOT ${variable})
        list(JOIN ARGN " " link_options)
        message(STATUS "Hardening: this toolchain does not take ${compile_flag} ${link_options}")
    endif()
endfunction()

# Stack-clash probes: clang makes them for Linux and FreeBSD only, and
# leaves the flag unused for Apple's systems.
entropy_check_hardening(ENTROPY_COMPILER_HAS_STACK_CLASH_PROTECTION -fstack-clash-protection)
if(ENTROPY_COMPILER_HAS_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
endif()

# Read-only relocations bound at start are asked of ELF linkers only: a
# Mach-O linker has no such options, and makes a PIE by default.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# Control-flow protection exists on x86 only. The linker keeps a CET feature
# only if every input has it, and the C library's start files lack it on some
# systems (Debian 12), so the shadow-stack mark is asked for explicitly: all
# the code linked in, start files included, keeps calls and returns paired.
# Indirect-branch tracking is not forced, as those start files lack the
# landing pads it needs. A linker without the mark (Mach-O's, zig's for
# ELF) gets neither.
entropy_check_hardening(ENTROPY_COMPILER_HAS_CF_PROTECTION -fcf-protection LINKER:-z,shstk)
if(ENTROPY_COMPILER_HAS_CF_PROTECTION)
    add_compile_options(-fcf-protection)
    add_link_options(LINKER:-z,shstk)
endif()
