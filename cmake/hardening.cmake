# The hardening that Debian's packaging gives every binary, and its
# counterpart for Windows. Whoever brings their own flags, as a
# distribution does, can turn it off; left on, it adds only what those flags
# leave undecided, so that none is given twice and none is overridden.
option(ENTROPY_HARDENING "Compile and link with the hardening flags of Debian's packaging" ON)
if(NOT ENTROPY_HARDENING)
    return()
endif()

include(CheckCXXSourceCompiles)

# The flags given to the build: CMake takes CXXFLAGS and LDFLAGS into these
# when it first configures, and the compiler links with the compile flags
# too. CMake passes CPPFLAGS to no compiler: debhelper adds them to
# CXXFLAGS, and so must whoever else gives them.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
string(JOIN " " given_flags "${CMAKE_CXX_FLAGS}" "${CMAKE_CXX_FLAGS_${build_type}}"
    "${CMAKE_EXE_LINKER_FLAGS}" "${CMAKE_EXE_LINKER_FLAGS_${build_type}}")
separate_arguments(preprocessor_flags UNIX_COMMAND "$ENV{CPPFLAGS}")
foreach(flag IN LISTS preprocessor_flags)
    string(FIND " ${given_flags} " " ${flag} " position)
    if(position EQUAL -1)
        message(WARNING "CPPFLAGS holds ${flag}, which CMake passes to no compiler: give it in CXXFLAGS")
    endif()
endforeach()

if(NOT given_flags MATCHES "-f(no-)?stack-protector")
    add_compile_options(-fstack-protector-strong)
    # MinGW's stack protector and fortified calls live in libssp, which the
    # flag links in.
    if(WIN32)
        add_link_options(-fstack-protector-strong)
    endif()
endif()

# Fortified calls need the optimiser, which a Debug build goes without. A
# compiler that fortifies by itself, as Ubuntu's does, keeps its own level.
if(NOT given_flags MATCHES "_FORTIFY_SOURCE")
    set(CMAKE_REQUIRED_FLAGS -O2)
    check_cxx_source_compiles([[
#ifdef _FORTIFY_SOURCE
#error the compiler fortifies calls by itself
#endif
int main() {}
]] ENTROPY_COMPILER_LEAVES_FORTIFY_SOURCE)
    unset(CMAKE_REQUIRED_FLAGS)
    if(ENTROPY_COMPILER_LEAVES_FORTIFY_SOURCE)
        add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
    endif()
endif()

# Windows: ASLR with 64-bit addresses and DEP, the defaults of binutils
# since 2.36 but named all the same, so that an older linker leaves no
# silent hole. The ELF options below mean nothing there.
if(WIN32)
    foreach(option dynamicbase high-entropy-va nxcompat)
        if(NOT given_flags MATCHES "--(disable-|no-)?${option}")
            add_link_options(LINKER:--${option})
        endif()
    endforeach()
    return()
endif()

include(CheckPIESupported)

# A position-independent executable, unless the flags choose for or against
# one, as Debian's do when its hardening is turned off.
if(NOT given_flags MATCHES "(^| )-(f(no-)?(pie|PIE|pic|PIC)|(no-|static-)?pie)( |$)|no-pie")
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    check_pie_supported()
endif()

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
if(ENTROPY_COMPILER_HAS_STACK_CLASH_PROTECTION
   AND NOT given_flags MATCHES "-f(no-)?stack-clash-protection")
    add_compile_options(-fstack-clash-protection)
endif()

# Read-only relocations bound at start are asked of ELF linkers only: a
# Mach-O linker has no such options, and makes a PIE by default.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    if(NOT given_flags MATCHES "-z[, ]?(no)?relro")
        add_link_options(LINKER:-z,relro)
    endif()
    if(NOT given_flags MATCHES "-z[, ]?(now|lazy)([, ]|$)")
        add_link_options(LINKER:-z,now)
    endif()
endif()

# Control-flow protection exists on x86 only. The linker keeps a CET feature
# only if every input has it, and the C library's start files lack it on some
# systems (Debian 12), so the shadow-stack mark is asked for explicitly: all
# the code linked in, start files included, keeps calls and returns paired.
# Indirect-branch tracking is not forced, as those start files lack the
# landing pads it needs. A linker without the mark (Mach-O's, zig's for
# ELF) gets neither. Flags that choose about CET at all, compiling or
# linking, leave it to the toolchain, and ENTROPY_HARDENING_CET unset.
entropy_check_hardening(ENTROPY_COMPILER_HAS_CF_PROTECTION -fcf-protection LINKER:-z,shstk)
if(ENTROPY_COMPILER_HAS_CF_PROTECTION
   AND NOT given_flags MATCHES "-f(no-)?cf-protection|-z[, ]?(shstk|ibt|cet-report)")
    add_compile_options(-fcf-protection)
    add_link_options(LINKER:-z,shstk)
    set(ENTROPY_HARDENING_CET ON)
endif()
