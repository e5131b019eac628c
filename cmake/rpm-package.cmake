# The RPM package, entropy-VERSION-1.ARCH.rpm, made by `cmake --build BUILD
# --target rpm` into BUILD/rpm with rpmbuild from packaging/entropy.rpmspec.in.
# Only a static build for Linux on a processor that the table of targets
# gives an RPM name makes one: its binary runs whatever C library the
# system has, so one package serves every RPM distribution.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
entropy_linux_target(${CMAKE_SYSTEM_PROCESSOR} target rpm)
set(rpm_architecture ${target_rpm})
find_program(RPMBUILD_EXECUTABLE rpmbuild)
if(NOT (RPMBUILD_EXECUTABLE AND ENTROPY_STATIC AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
        AND rpm_architecture))
    return()
endif()

# RPM's changelog says what the Debian one says, entry by entry, newest
# first as there: "* Fri Dec 18 2026 MAINTAINER - VERSION-1", then the items.
file(STRINGS ${PROJECT_BINARY_DIR}/changelog changelog_lines)
set(rpm_changelog "")
set(entry_items "")
foreach(line IN LISTS changelog_lines)
    string(REPLACE "%" "%%" line "${line}")
    if(line MATCHES "^${PROJECT_NAME} \\(([^)]+)\\)")
        set(entry_version ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  \\* (.*)$")
        string(APPEND entry_items "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)$")
        string(APPEND entry_items "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
        if(NOT rpm_changelog STREQUAL "")
            string(APPEND rpm_changelog "\n")
        endif()
        string(APPEND rpm_changelog "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3}"
            " ${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${entry_version}-1\n${entry_items}")
        set(entry_items "")
    endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/entropy.rpmspec.in entropy.rpmspec @ONLY)

# rpmbuild's own folders sit in the build folder; the package is named as
# the RPM distributions name theirs, beside no folder of its architecture.
add_custom_target(rpm
    COMMAND ${RPMBUILD_EXECUTABLE} -bb --quiet --target ${rpm_architecture}-linux
        --define "_topdir ${PROJECT_BINARY_DIR}/rpmbuild"
        --define "_rpmdir ${PROJECT_BINARY_DIR}/rpm"
        --define "_rpmfilename %{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm"
        ${PROJECT_BINARY_DIR}/entropy.rpmspec
    VERBATIM)
add_dependencies(rpm entropy ${entropy_scan_target})
