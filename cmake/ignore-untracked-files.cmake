# Read by cpack before it packs. A source package holds the files that git
# tracks: every untracked file and folder, ignored or not, is left out, so a
# stray file in the work tree cannot ship. Outside a git work tree of its
# own, as in an unpacked source tarball, the patterns of packaging.cmake
# stand alone.
if(NOT CPACK_INSTALLED_DIRECTORIES)
    return()
endif()
execute_process(COMMAND git -C "${CPACK_ENTROPY_SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top_level OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT top_level STREQUAL CPACK_ENTROPY_SOURCE_DIR)
    return()
endif()
execute_process(COMMAND git -C "${CPACK_ENTROPY_SOURCE_DIR}" ls-files --others --directory
    OUTPUT_VARIABLE untracked COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" untracked "${untracked}")
foreach(path IN LISTS untracked)
    string(REGEX REPLACE "([][.*+?^$()|\\{}])" "\\\\\\1" path_pattern "${path}")
    # A folder ends in a slash and leaves out all below it; a file is whole.
    if(path MATCHES "/$")
        list(APPEND CPACK_IGNORE_FILES "^${CPACK_ENTROPY_SOURCE_PATTERN}/${path_pattern}")
    else()
        list(APPEND CPACK_IGNORE_FILES "^${CPACK_ENTROPY_SOURCE_PATTERN}/${path_pattern}$")
    endif()
endforeach()
