# Release packages, all versioned from project(VERSION): `cpack` in a build
# folder makes the binary tarball and, where dpkg-dev is installed, the Debian
# package; `cpack --config CPackSourceConfig.cmake` makes the source tarball.
set(ENTROPY_MAINTAINER "The entropy authors <maintainers@users.noreply.c-seed-705271ed.example>"
    CACHE STRING "Name and address of the packages' maintainer")

# The changelog, in Debian's format, is signed by the maintainer.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in changelog @ONLY)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The entropy authors")
set(CPACK_PACKAGE_CONTACT ${ENTROPY_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "order-0 entropy of a file in bits per byte")
# Debian shows the description as it stands, so its lines are kept short.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "entropy reads a file once, counts how often each of the 256 byte values"
    "occurs and prints, in French, the order-0 Shannon entropy of that"
    "distribution in bits per byte, together with the whole percentage by"
    "which an optimal code would shrink the file compared with 8 bits per"
    "byte. Every step of the computation has a fixed precision."
    "entropy-scan measures many files at once, walks directories and writes"
    "tab-separated, CSV or JSON records.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The staging folders take the umask otherwise.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Packing installs the build's one component by name, which CMake lists in
# a manifest of its own: install_manifest.txt stays that of the last
# install, which the uninstall target reads.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

# The binary tarball, for Linux systems without dpkg, and the zip that a
# Windows user unpacks.
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
else()
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
endif()

# The Debian package: entropy_VERSION_ARCH.deb, its dependencies computed
# from the binary, its manual page and changelog compressed as Debian expects.
# Debian wants its binaries linked against its own C library (lintian
# reports a static one as an error), so a static build makes no package.
# A cross build's package is for its target, not for the host that dpkg
# names, so a cross build for a processor without a Debian name here, or
# for another system than Linux, makes none; a native build without one
# takes dpkg's.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
entropy_linux_target(${CMAKE_SYSTEM_PROCESSOR} target debian)
set(debian_architecture ${target_debian})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS AND NOT ENTROPY_STATIC AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
        AND (debian_architecture OR NOT CMAKE_CROSSCOMPILING))
    list(APPEND CPACK_GENERATOR DEB)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress-debian-docs.cmake)

# The source tarball holds the tracked sources, without git's folder (a file
# in a linked work tree) or any build folder. The patterns are regular
# expressions over whole paths.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
string(REGEX REPLACE "([][.*+?^$()|\\{}])" "\\\\\\1" source_pattern "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "([][.*+?^$()|\\{}])" "\\\\\\1" binary_pattern "${PROJECT_BINARY_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
    "^${source_pattern}/\\.git(/|$)"
    "^${source_pattern}/build/"
    "^${source_pattern}/out/")
# An in-source build would otherwise leave out every file.
if(NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
    list(APPEND CPACK_SOURCE_IGNORE_FILES "^${binary_pattern}/")
endif()
# In a git work tree, cpack also leaves out every file that git does not
# track, found when it packs.
set(CPACK_ENTROPY_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_ENTROPY_SOURCE_PATTERN ${source_pattern})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/ignore-untracked-files.cmake)

set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
