# The suite's GoogleTest, as the target GTest::gtest_main. Where Debian
# packages GoogleTest for the target, its libgtest-dev is found. A toolchain
# for a target it does not package sets ENTROPY_GOOGLETEST_SOURCE_DIR to
# GoogleTest's sources, such as those that Debian's googletest package puts
# in /usr/src/googletest, and GoogleTest is built from them here with the
# target's compilers (C and C++).
#
# The tool itself needs no GoogleTest: without it the build goes on, and the
# suite is one test that fails and says what to install.
if(NOT ENTROPY_GOOGLETEST_SOURCE_DIR)
    find_package(GTest)
    if(NOT GTest_FOUND)
        set(missing "GoogleTest was not found: install it (Debian: libgtest-dev) and configure again")
        message(WARNING "${missing}. The tool builds; the test suite fails until then.")
        add_test(NAME googletest_missing COMMAND ${CMAKE_COMMAND} -E echo "${missing}")
        set_tests_properties(googletest_missing PROPERTIES FAIL_REGULAR_EXPRESSION "was not found")
    endif()
    return()
endif()
# Only GoogleTest itself, for the suite alone: nothing of it is installed.
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
add_subdirectory(${ENTROPY_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
