# Debian keeps manual pages and changelogs compressed, with no name or time in
# the gzip header so that the package is reproducible, and the license as
# copyright, the name that its policy gives it.
if(CPACK_GENERATOR STREQUAL "DEB")
    file(GLOB_RECURSE documents
        "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/man/*"
        "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/doc/*/changelog")
    foreach(document IN LISTS documents)
        execute_process(COMMAND gzip -9n "${document}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    file(GLOB licenses "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/doc/*/LICENSE")
    foreach(license IN LISTS licenses)
        get_filename_component(folder "${license}" DIRECTORY)
        file(RENAME "${license}" "${folder}/copyright")
    endforeach()
endif()
