# Boost.Math, header-only, for entropy-scan's chi-square probability, as
# the interface target entropy_boost_math. It is looked for on the host
# for every target, cross builds included, as its headers are the same for
# all; but a cross build must not see the host's /usr/include, which holds
# the host's C library, so the compiler is given a folder of the build
# holding only a link to the host's boost/ folder.
find_path(ENTROPY_BOOST_INCLUDE_DIR boost/math/special_functions/gamma.hpp
    NO_CMAKE_FIND_ROOT_PATH)
if(NOT ENTROPY_BOOST_INCLUDE_DIR)
    set(ENTROPY_BOOST_MISSING
        "Boost.Math was not found: install it (Debian: libboost-math-dev) and configure again")
    message(WARNING "${ENTROPY_BOOST_MISSING}. entropy builds; entropy-scan is not built, "
        "and the test suite fails until then.")
    return()
endif()
set(boost_only ${PROJECT_BINARY_DIR}/boost-include)
file(MAKE_DIRECTORY ${boost_only})
file(CREATE_LINK ${ENTROPY_BOOST_INCLUDE_DIR}/boost ${boost_only}/boost SYMBOLIC)
add_library(entropy_boost_math INTERFACE)
target_include_directories(entropy_boost_math SYSTEM INTERFACE ${boost_only})
# Boost 1.74 takes std::unary_function where the library does not say it is
# gone, which libc++ in C++20 has removed: Boost then uses its own.
target_compile_definitions(entropy_boost_math INTERFACE BOOST_NO_CXX98_FUNCTION_BASE)
