# A plot of files whose names mean something in XML, read back by xmllint,
# and searched for what could run or fetch anything when it is opened.
# Run with -DSCAN=, -DXMLLINT= and -DWORK=.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(names "<script>alert(1).bin" "a & b \"quoted\" 'single'.bin"
    "<!ENTITY x SYSTEM 'file:'>.bin" "tab\tand\nnewline.bin")
foreach(name IN LISTS names)
    file(WRITE "${WORK}/${name}" "${name}${name}${name}")
endforeach()
execute_process(COMMAND "${SCAN}" --regions=1 --plot=plot.svg ${names}
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "entropy-scan failed: ${status}")
endif()
execute_process(COMMAND "${XMLLINT}" --noout --nonet plot.svg
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the plot is not well-formed XML")
endif()
file(READ "${WORK}/plot.svg" plot)
string(TOLOWER "${plot}" plot)
foreach(danger "<script" "href" "url(" "<!entity" "<foreignobject" "<image")
    string(FIND "${plot}" "${danger}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "the plot holds '${danger}'")
    endif()
endforeach()
# An event handler is an attribute whose name starts with "on"; the words
# of the legend may hold " on" too.
string(REGEX MATCH "[ \n]on[a-z]*=" handler "${plot}")
if(handler)
    message(FATAL_ERROR "the plot holds an event handler: '${handler}'")
endif()
