# Debian keeps manual pages and changelogs compressed, with no name or time in
# the gzip header so that the package is reproducible.
if(CPACK_GENERATOR STREQUAL "DEB")
    file(GLOB_RECURSE documents
        "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/man/*"
        "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/doc/*/changelog")
    foreach(document IN LISTS documents)
        execute_process(COMMAND gzip -9n "${document}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()
