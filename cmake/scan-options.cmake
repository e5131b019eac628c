# entropy-scan's options from their one table, scan/options.json, read at
# configure time so that every build, cross builds that can run nothing
# included, writes the same: the header of getopt_long's table, the short
# options and the options' part of --help, and the OPTIONS section of the
# manual page, in ENTROPY_SCAN_OPTIONS_ROFF.
set(scan_options_table ${PROJECT_SOURCE_DIR}/scan/options.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${scan_options_table})
file(READ ${scan_options_table} scan_options_json)

# A member of an option, empty when it has none.
function(scan_option_member out index member)
    string(JSON value ERROR_VARIABLE missing GET "${scan_options_json}" options ${index} ${member})
    if(missing)
        set(value "")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The lines of a list member, {default} replaced, as a CMake list.
function(scan_option_lines out index member default)
    string(JSON count ERROR_VARIABLE missing LENGTH "${scan_options_json}" options ${index}
        ${member})
    set(lines "")
    if(NOT missing AND count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(line_index RANGE ${last})
            string(JSON line GET "${scan_options_json}" options ${index} ${member} ${line_index})
            string(REPLACE "{default}" "${default}" line "${line}")
            string(REPLACE ";" "\\;" line "${line}")
            list(APPEND lines "${line}")
        endforeach()
    endif()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Text as roff prints it: backslashes and hyphens escaped.
function(scan_option_roff_text out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(JSON scan_option_count LENGTH "${scan_options_json}" options)
math(EXPR scan_option_last "${scan_option_count} - 1")
set(codes "")
set(table "")
set(short_options ":")
set(help "")
set(roff "")
set(next_long_only 256)
foreach(index RANGE ${scan_option_last})
    scan_option_member(long ${index} long)
    scan_option_member(short ${index} short)
    scan_option_member(argument ${index} argument)
    scan_option_member(default ${index} default)
    # "optional": true where the argument may be left out, --long alone.
    scan_option_member(optional ${index} optional)
    # Tested as strings: CMake takes 0 and N for false.
    string(COMPARE NOTEQUAL "${short}" "" has_short)
    string(COMPARE NOTEQUAL "${argument}" "" has_argument)
    scan_option_lines(help_lines ${index} help "${default}")
    scan_option_lines(manual_lines ${index} manual "${default}")
    if(NOT long MATCHES "^[a-z][a-z-]*$" OR NOT short MATCHES "^[0-9A-Za-z]?$" OR "${help_lines}" STREQUAL "")
        message(FATAL_ERROR "${scan_options_table}: option ${index} needs a long name of "
            "lower-case letters and hyphens, at most one short letter and a help line")
    endif()

    string(REPLACE "-" "_" code "${long}_option")
    if(has_short)
        string(APPEND codes "    ${code} = '${short}',\n")
        string(APPEND short_options "${short}")
    else()
        string(APPEND codes "    ${code} = ${next_long_only},\n")
        math(EXPR next_long_only "${next_long_only} + 1")
    endif()
    if(has_argument AND optional STREQUAL "ON")
        set(kind optional_argument)
        if(has_short)
            string(APPEND short_options "::")
        endif()
    elseif(has_argument)
        set(kind required_argument)
        if(has_short)
            string(APPEND short_options ":")
        endif()
    else()
        set(kind no_argument)
    endif()
    string(APPEND table "    {\"${long}\", ${kind}, nullptr, ${code}},\n")

    # --help: the names, then the description from the 26th column on.
    if(has_short)
        set(names "  -${short}, --${long}")
    else()
        set(names "      --${long}")
    endif()
    if(has_argument AND optional STREQUAL "ON")
        string(APPEND names "[=${argument}]")
    elseif(has_argument)
        string(APPEND names "=${argument}")
    endif()
    string(LENGTH "${names}" width)
    if(width GREATER 22)
        string(APPEND names "  ")
    else()
        math(EXPR padding "25 - ${width}")
        string(REPEAT " " ${padding} spaces)
        string(APPEND names "${spaces}")
    endif()
    set(lead "${names}")
    foreach(line IN LISTS help_lines)
        string(APPEND help "${lead}${line}\n")
        string(REPEAT " " 25 lead)
    endforeach()

    # The page: the same names, then the same description, as help2man
    # would give it, as a sentence, then what only the page tells.
    scan_option_roff_text(long_roff "--${long}")
    if(has_short AND has_argument)
        set(tag ".BR \\-${short} \", \" ${long_roff}= \\fI${argument}\\fP")
    elseif(has_short)
        set(tag ".BR \\-${short} \", \" ${long_roff}")
    elseif(has_argument AND optional STREQUAL "ON")
        set(tag ".BR ${long_roff} [= \\fI${argument}\\fP ]")
    elseif(has_argument)
        set(tag ".BI ${long_roff}= ${argument}")
    else()
        set(tag ".B ${long_roff}")
    endif()
    list(JOIN help_lines " " sentence)
    scan_option_roff_text(sentence "${sentence}.")
    string(APPEND roff ".TP\n${tag}\n${sentence}\n")
    foreach(line IN LISTS manual_lines)
        string(APPEND roff "${line}\n")
    endforeach()
endforeach()

# The page's source writes the section's heading and what follows it.
string(REGEX REPLACE "\n$" "" ENTROPY_SCAN_OPTIONS_ROFF "${roff}")

string(REPLACE "\\" "\\\\" help "${help}")
string(REPLACE "\"" "\\\"" help "${help}")
string(REPLACE "\n" "\\n\"\n    \"" help "${help}")
string(REGEX REPLACE "\n    \"$" "" help "${help}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/scan_option_table.h CONTENT
"// entropy-scan's options, written by cmake/scan-options.cmake from
// scan/options.json: change them there.
#ifndef ENTROPY_SCAN_OPTION_TABLE_H
#define ENTROPY_SCAN_OPTION_TABLE_H

#include <getopt.h>

// What getopt_long returns for each option: its short letter, if any.
enum option_code {
${codes}};

inline constexpr option option_table[] = {
${table}    {nullptr, 0, nullptr, 0},
};

// The leading ':' tells a missing value from an unknown option.
inline constexpr char short_options[] = \"${short_options}\";

// The options' lines of --help.
inline constexpr char options_help[] =
    \"${help};

#endif
" @ONLY)
