# cmake -DPROGRAM=<file> -DEXPECTED=<line> -P CheckVersion.cmake
# Runs `PROGRAM --version` without a display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM
# unset) and checks that it ends at once with status 0 and prints EXPECTED on standard output
# and nothing on standard error: the desktop program answers before it would open a window.
cmake_minimum_required(VERSION 3.25)
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            --unset=QT_QPA_PLATFORM "${PROGRAM}" --version
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out STREQUAL "${EXPECTED}\n" OR NOT err STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --version: status ${result}\nout: ${out}\nerr: ${err}")
endif()
