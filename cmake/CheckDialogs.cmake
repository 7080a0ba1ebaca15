# cmake -DSOURCE_DIR=<src> [-DSTAMP=<file>] -P CheckDialogs.cmake
#
# The core asks nobody: only the logic of a window (`*WindowLogic.*`, `RouteEditorLogic.*`) and
# the document talk to the user. The records and computations of the data rooms return their
# faults, as a result or as an exception with the text, and the logic that owns the
# conversation shows them. So no core file of these rooms, outside the window logics, names the
# dialog or file-choice services; each line that does fails the build with its file and number.
# Comments (from // to the end of the line) may name them.
cmake_policy(VERSION 3.25)
set(data_rooms files numerics xml plot routes measurement count study recovery report)
# A name of a service standing alone, not the end or the start of a longer name.
set(pattern "(^|[^A-Za-z0-9_])(Dialogs[ \t]*\\([ \t]*\\)|ChooseFileToWrite|SetDialogs|IDialogs)([^A-Za-z0-9_]|$)")

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(faults "")
foreach(room IN LISTS data_rooms)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp")
    list(SORT sources)
    foreach(source IN LISTS sources)
        file(RELATIVE_PATH relative "${SOURCE_DIR}/${room}" "${source}")
        get_filename_component(name "${source}" NAME)
        # The Qt layer and the window logics own the conversation.
        if(relative MATCHES "(^|/)gui/" OR name MATCHES "WindowLogic\\.(h|cpp)$"
           OR name MATCHES "^RouteEditorLogic\\.(h|cpp)$")
            continue()
        endif()
        # A quick look first; only a file that names a service is read line by line.
        file(STRINGS "${source}" hits REGEX "Dialogs|ChooseFileToWrite")
        if(NOT hits)
            continue()
        endif()
        file(READ "${source}" content)
        string(LENGTH "${content}" remaining)
        set(number 0)
        while(remaining GREATER 0)
            string(FIND "${content}" "\n" end)
            if(end EQUAL -1)
                set(line "${content}")
                set(content "")
            else()
                string(SUBSTRING "${content}" 0 ${end} line)
                math(EXPR next "${end} + 1")
                string(SUBSTRING "${content}" ${next} -1 content)
            endif()
            string(LENGTH "${content}" remaining)
            math(EXPR number "${number} + 1")
            string(REGEX REPLACE "//.*$" "" code "${line}")
            if(code MATCHES "${pattern}")
                string(STRIP "${code}" code)
                string(APPEND faults "\n  ${source}:${number}: ${CMAKE_MATCH_2} in \"${code}\"")
            endif()
        endwhile()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "A data or computation file asks the user (only the window logics and the "
                        "document may; return the fault instead):${faults}")
endif()
if(STAMP)
    file(TOUCH "${STAMP}")
endif()
