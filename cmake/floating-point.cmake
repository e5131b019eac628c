# The printed figures depend on every rounding step, so the compiler must not
# fuse a multiply and an add that the code keeps apart, and every float and
# double step must round to its own type.
add_compile_options(-ffp-contract=off)

# 32-bit x86 computes in x87 registers by default, which keep excess
# precision; SSE2 rounds each step as the figures need. entropy.h refuses to
# compile wherever excess precision remains.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#ifndef __i386__
#error not 32-bit x86
#endif
int main() {}
]] ENTROPY_TARGET_IS_I386)
if(ENTROPY_TARGET_IS_I386)
    add_compile_options(-msse2 -mfpmath=sse)
endif()
