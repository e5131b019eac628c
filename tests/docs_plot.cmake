# Draws the plot of the documents with entropy-scan from the sample images,
# then either compares it with the committed one (MODE check) or replaces
# that (MODE write). Run with -DSAMPLE_IMAGE=, -DSCAN=, -DCOMMITTED=,
# -DWORK= (a directory to draw in) and -DMODE=; EMULATOR, a list joined
# with |, runs the programs of a cross build.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${EMULATOR} "${SAMPLE_IMAGE}" firmware.bin tiles.img
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "sample_image failed: ${status}")
endif()
execute_process(COMMAND ${EMULATOR} "${SCAN}" --blocks=1K --regions=7 --plot=entropy-scan-plot.svg
        firmware.bin tiles.img
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "entropy-scan failed: ${status}")
endif()
if(MODE STREQUAL "write")
    file(COPY_FILE "${WORK}/entropy-scan-plot.svg" "${COMMITTED}")
    return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/entropy-scan-plot.svg"
    "${COMMITTED}" RESULT_VARIABLE different)
if(NOT different EQUAL 0)
    message(FATAL_ERROR "${COMMITTED} is not what this build draws (${WORK}/entropy-scan-plot.svg)."
        " If the change is meant, draw it again: cmake --build <build> --target plot_sample_docs")
endif()
