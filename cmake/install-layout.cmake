# Where each system's users look for the programs and their documents.
# Under a Unix prefix: the programs in bin, their manual pages where man
# finds them, and the license and changelog in the documents' folder. On
# Windows, one folder to unpack anywhere: the programs, with the license,
# changelog and manual pages as plain text beside them.
if(WIN32)
    # UTF-8 with no overstrikes, colours or hyphenation breaks, which a text
    # editor would show as they are.
    find_program(GROFF_EXECUTABLE groff REQUIRED)
    foreach(page entropy entropy-scan)
        add_custom_command(OUTPUT ${page}.txt
            COMMAND ${GROFF_EXECUTABLE} -man -Tutf8 -P-cbou -rHY=0 ${PROJECT_BINARY_DIR}/${page}.1
                > ${PROJECT_BINARY_DIR}/${page}.txt
            DEPENDS ${PROJECT_BINARY_DIR}/${page}.1 VERBATIM)
    endforeach()
    add_custom_target(manual_text ALL DEPENDS entropy.txt entropy-scan.txt)
    install(TARGETS entropy ${entropy_scan_target} DESTINATION .)
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
    install(FILES ${PROJECT_BINARY_DIR}/changelog DESTINATION . RENAME changelog.txt)
    install(FILES ${PROJECT_BINARY_DIR}/entropy.txt ${PROJECT_BINARY_DIR}/entropy-scan.txt
        DESTINATION .)
else()
    install(TARGETS entropy ${entropy_scan_target})
    install(FILES ${PROJECT_BINARY_DIR}/entropy.1 ${PROJECT_BINARY_DIR}/entropy-scan.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES LICENSE ${PROJECT_BINARY_DIR}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# `cmake --build BUILD --target uninstall` removes what the last install
# from BUILD wrote, as its manifest lists it.
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
        -DDOCDIR=${CMAKE_INSTALL_DOCDIR} -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
    VERBATIM)
