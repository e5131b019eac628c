# Installs the build into a scratch prefix and checks that the program and
# its manual page, license and changelog land where users look for them.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "install failed: ${status}")
endif()
foreach(path bin/entropy share/man/man1/entropy.1 share/doc/entropy/copyright share/doc/entropy/changelog)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "missing after install: ${path}")
    endif()
endforeach()
execute_process(COMMAND ${EMULATOR} "${PREFIX}/bin/entropy" RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 1)
    message(FATAL_ERROR "installed entropy without arguments exited ${status}, not 1")
endif()
file(REMOVE_RECURSE "${PREFIX}")
