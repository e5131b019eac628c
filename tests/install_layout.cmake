# Installs the build into a scratch prefix and checks that the programs and
# their manual pages, license and changelog land where users look for them:
# LAYOUT lists their paths under the prefix, entropy's then entropy-scan's
# first. The component is named so that CMake lists the files in a manifest
# of its own, leaving the build's install_manifest.txt to the user's last
# install.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    --component Unspecified OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "install failed: ${status}")
endif()
foreach(path IN LISTS LAYOUT)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "missing after install: ${path}")
    endif()
endforeach()
list(GET LAYOUT 0 program)
execute_process(COMMAND ${EMULATOR} "${PREFIX}/${program}" RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 1)
    message(FATAL_ERROR "installed entropy without arguments exited ${status}, not 1")
endif()
# A file of the build, named relative to it as Windows programs take names.
list(GET LAYOUT 1 scan)
execute_process(COMMAND ${EMULATOR} "${PREFIX}/${scan}" CMakeCache.txt
    WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "installed entropy-scan measuring CMakeCache.txt exited ${status}, not 0")
endif()
file(REMOVE_RECURSE "${PREFIX}")
