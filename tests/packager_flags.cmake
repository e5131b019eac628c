# Configures the sources in SCRATCH as distributions build them, with the
# flags that DPKG_BUILDFLAGS gives for Debian's hardening=+all and
# hardening=-all (passed as debhelper passes them) and with Fedora's, then
# reads every compile and link command that each build would run: no flag
# given twice, _FORTIFY_SOURCE left at the level the flags give, and, with
# ENTROPY_HARDENING=OFF, no hardening flag but the distribution's own.
# GENERATOR is a makefile generator, run by MAKE_PROGRAM, and CXX_COMPILER
# GCC.
cmake_minimum_required(VERSION 3.25)

# The words of a command, each -Wl, and -Wp, argument split into the words
# it passes on, a linker's "-z KEYWORD" taken as one word.
function(command_words variable command)
    separate_arguments(arguments UNIX_COMMAND "${command}")
    set(words "")
    foreach(argument IN LISTS arguments)
        if(argument MATCHES "^-W[lp],(.*)$")
            string(REPLACE "," ";" passed "${CMAKE_MATCH_1}")
            list(APPEND words ${passed})
        else()
            list(APPEND words "${argument}")
        endif()
    endforeach()
    list(JOIN words "\n" joined)
    string(REGEX REPLACE "(^|\n)-z\n?" "\\1-z " joined "${joined}")
    string(REPLACE "\n" ";" words "${joined}")
    set(${variable} "${words}" PARENT_SCOPE)
endfunction()

# The level of _FORTIFY_SOURCE that WORDS leave, in their order: "" for
# none.
function(fortify_level variable words)
    set(level "")
    foreach(word IN LISTS words)
        if(word MATCHES "^-D_FORTIFY_SOURCE(=(.*))?$")
            set(level 1)
            if(CMAKE_MATCH_1)
                set(level ${CMAKE_MATCH_2})
            endif()
        elseif(word STREQUAL "-U_FORTIFY_SOURCE")
            set(level "")
        endif()
    endforeach()
    set(${variable} "${level}" PARENT_SCOPE)
endfunction()

# Words that take the next word as their argument, which may repeat.
set(argument_flags -o -c -MF -MT -MQ -isystem -iquote -idirafter -include -x -Xlinker)
set(hardening_regex
    "^-f(no-)?(stack-protector.*|stack-clash-protection|cf-protection.*|pie|PIE)$|^-(no-|static-)?pie$|_FORTIFY_SOURCE|^-z (no)?relro$|^-z (now|lazy|shstk|ibt.*|cet-report.*)$")

# The failures in COMMAND, run to make WHAT, of a build given GIVEN words.
function(check_command problems_variable what command given strict)
    command_words(words "${command}")
    list(REMOVE_AT words 0)
    set(problems "")
    set(seen "")
    set(skip FALSE)
    foreach(word IN LISTS words)
        if(skip)
            set(skip FALSE)
        elseif(word IN_LIST argument_flags)
            set(skip TRUE)
        elseif(word MATCHES "^-")
            if(word IN_LIST seen)
                list(APPEND problems "${what} is given ${word} twice")
            endif()
            list(APPEND seen "${word}")
            if(strict AND word MATCHES "${hardening_regex}" AND NOT word IN_LIST given)
                list(APPEND problems "${what} is given ${word}, which the flags do not give")
            endif()
        endif()
    endforeach()
    fortify_level(given_level "${given}")
    fortify_level(level "${words}")
    if(NOT given_level STREQUAL "" AND NOT level STREQUAL given_level
       AND command MATCHES " -c ")
        list(APPEND problems
            "${what} is compiled with _FORTIFY_SOURCE at \"${level}\", not the flags' ${given_level}")
    endif()
    set(${problems_variable} "${problems}" PARENT_SCOPE)
endfunction()

# Configures the build NAME with the environment ENVIRONMENT... and the
# options after OPTIONS, and checks its commands; STRICT: no hardening of
# its own.
function(check_build name strict)
    cmake_parse_arguments(PARSE_ARGV 2 build "" "" "ENVIRONMENT;OPTIONS")
    set(build_dir "${SCRATCH}/${name}")
    file(MAKE_DIRECTORY "${SCRATCH}")
    file(REMOVE_RECURSE "${build_dir}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env ${build_ENVIRONMENT}
            "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build_dir}" -G "${GENERATOR}"
            "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
            -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${build_OPTIONS}
        OUTPUT_FILE "${build_dir}.log" ERROR_FILE "${build_dir}.log" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        file(READ "${build_dir}.log" log)
        message(FATAL_ERROR "${name}: the configuration failed:\n${log}")
    endif()
    # What the flags give, as the compiler sees it: the compile flags, then
    # the linker's.
    set(given_flags "")
    foreach(entry IN LISTS build_ENVIRONMENT)
        if(entry MATCHES "^(CXXFLAGS|LDFLAGS)=(.*)$")
            string(APPEND given_flags " ${CMAKE_MATCH_2}")
        endif()
    endforeach()
    command_words(given "compiler ${given_flags}")

    set(problems "")
    file(READ "${build_dir}/compile_commands.json" commands)
    string(JSON count LENGTH "${commands}")
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        string(JSON command GET "${commands}" ${index} command)
        string(JSON file GET "${commands}" ${index} file)
        check_command(found "${file}" "${command}" "${given}" ${strict})
        list(APPEND problems ${found})
    endforeach()
    file(GLOB_RECURSE link_files "${build_dir}/*/link.txt")
    if(NOT link_files)
        message(FATAL_ERROR "${name}: no link commands in ${build_dir}")
    endif()
    foreach(link_file IN LISTS link_files)
        file(STRINGS "${link_file}" link_commands)
        foreach(command IN LISTS link_commands)
            if(command MATCHES " -o ")
                file(RELATIVE_PATH what "${build_dir}" "${link_file}")
                check_command(found "${what}" "${command}" "${given}" ${strict})
                list(APPEND problems ${found})
            endif()
        endforeach()
    endforeach()
    if(problems)
        list(REMOVE_DUPLICATES problems)
        list(JOIN problems "\n  " problems)
        message(SEND_ERROR "${name}: ${count} compile commands and their links read:\n  ${problems}")
        return()
    endif()
    message(STATUS "${name}: ${count} compile commands and their links as the flags give them")
endfunction()

# Debian's flags for a hardening setting, as debhelper gives them to CMake:
# CPPFLAGS within CXXFLAGS, and CMAKE_BUILD_TYPE None.
function(debian_environment variable hardening)
    set(environment DEB_BUILD_MAINT_OPTIONS=hardening=${hardening})
    foreach(flags CXXFLAGS CPPFLAGS LDFLAGS)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment}
                "${DPKG_BUILDFLAGS}" --get ${flags}
            OUTPUT_VARIABLE ${flags} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    set(${variable} "CXXFLAGS=${CXXFLAGS} ${CPPFLAGS}" "CPPFLAGS=${CPPFLAGS}" "LDFLAGS=${LDFLAGS}"
        PARENT_SCOPE)
endfunction()

debian_environment(hardened +all)
check_build(debian-hardening-all FALSE ENVIRONMENT ${hardened} OPTIONS -DCMAKE_BUILD_TYPE=None)
debian_environment(bare -all)
check_build(debian-hardening-none FALSE ENVIRONMENT ${bare} OPTIONS -DCMAKE_BUILD_TYPE=None)
check_build(debian-hardening-none-off TRUE ENVIRONMENT ${bare}
    OPTIONS -DCMAKE_BUILD_TYPE=None -DENTROPY_HARDENING=OFF)

# Fedora's flags but those that name files of its own (-specs) or build for
# x86 alone; %cmake builds the project's default type with its own flags
# for it.
set(fedora_flags -O2 -fexceptions -g -grecord-gcc-switches -pipe -Wall -Werror=format-security
    -Wp,-U_FORTIFY_SOURCE,-D_FORTIFY_SOURCE=3 -Wp,-D_GLIBCXX_ASSERTIONS -fstack-protector-strong
    -fasynchronous-unwind-tables -fstack-clash-protection -fno-omit-frame-pointer)
cmake_host_system_information(RESULT processor QUERY OS_PLATFORM)
if(processor MATCHES "^(x86_64|i.86|AMD64)$")
    list(APPEND fedora_flags -fcf-protection)
endif()
list(JOIN fedora_flags " " fedora_flags)
check_build(fedora FALSE
    ENVIRONMENT "CXXFLAGS=${fedora_flags}" CPPFLAGS=
        "LDFLAGS=-Wl,-z,relro -Wl,--as-needed -Wl,-z,now -Wl,--build-id=sha1"
    OPTIONS -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG)
