# cmake -DSOURCE_DIR=<src> [-DSTAMP=<file>] -P CheckRooms.cmake
#
# The source tree is a house of rooms, each a folder under src/. A file may include the headers
# of its own room and of the rooms below it that are named here; an include that runs from a
# lower room up into a higher one, or sideways between the two record rooms, fails the build.
# The Qt layer of a room (its gui/ folder) may also include the gui/ folders of the rooms it may
# include.
cmake_policy(VERSION 3.25)
set(rooms files numerics xml foundation plot routes measurement count study recovery report
    document programs)
set(below_files "")
set(below_numerics "")
set(below_xml files)
set(below_foundation files numerics xml)
set(below_plot files numerics xml foundation)
set(below_routes files numerics xml foundation)
set(below_measurement files numerics xml foundation plot routes)
set(below_count files numerics xml foundation)
set(below_study files numerics xml foundation plot routes measurement)
set(below_recovery files numerics xml foundation plot routes measurement count)
set(below_report files numerics xml foundation plot routes measurement count study)
set(below_document files numerics xml foundation plot routes measurement count study recovery
    report)
set(below_programs files numerics xml foundation plot routes measurement count study recovery
    report document)

set(faults "")
foreach(room IN LISTS rooms)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[A-Za-z_]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([A-Za-z_]+)/.*$" "\\1" target "${line}")
            if(target STREQUAL room)
                continue()
            endif()
            if(NOT target IN_LIST rooms)
                list(APPEND faults "${source}: ${line} (no such room)")
            elseif(NOT target IN_LIST below_${room})
                list(APPEND faults "${source}: ${line} (the room ${room} may not include ${target})")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes against the order of the rooms:\n  ${text}")
endif()
if(STAMP)
    file(TOUCH "${STAMP}")
endif()
