# Installs the build into STAGE as `DESTDIR=STAGE cmake --install BUILD_DIR --prefix /usr` does
# for a package, then compares the installed files with the expected list.
# Arguments: BUILD_DIR, STAGE, GUI (ON/OFF), BINDIR, DATADIR, MANDIR, EXAMPLESDIR (relative to
# the prefix).
cmake_minimum_required(VERSION 3.25)
set(prefix /usr)
file(REMOVE_RECURSE "${STAGE}")
set(ENV{DESTDIR} "${STAGE}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(root "${STAGE}${prefix}")
set(expected
    "${BINDIR}/verkehrsmessung-report"
    "${MANDIR}/man1/verkehrsmessung-report.1")
foreach(example Beispiel.xml Fahrzyklen.xml
        gpx/LICENSE gpx/README.md gpx/cerknicko-jezero.gpx gpx/cerknicko-jezero.txt
        drive-cycles/LICENSE drive-cycles/README.md drive-cycles/hwfet.csv drive-cycles/udds.csv
        drive-cycles/us06.csv drive-cycles/wltc_3b.csv)
    list(APPEND expected "${EXAMPLESDIR}/${example}")
endforeach()
set(programs verkehrsmessung-report)
if(GUI)
    list(APPEND expected
        "${BINDIR}/verkehrsmessung"
        "${MANDIR}/man1/verkehrsmessung.1"
        "${DATADIR}/applications/verkehrsmessung.desktop"
        "${DATADIR}/icons/hicolor/scalable/apps/verkehrsmessung.svg")
    list(APPEND programs verkehrsmessung)
endif()
list(SORT expected)

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${root}" "${STAGE}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installedLines "${installed}")
    string(REPLACE ";" "\n  " expectedLines "${expected}")
    message(FATAL_ERROR
        "Installed files:\n  ${installedLines}\nexpected:\n  ${expectedLines}")
endif()

foreach(program IN LISTS programs)
    execute_process(COMMAND test -x "${root}/${BINDIR}/${program}" RESULT_VARIABLE notExecutable)
    if(notExecutable)
        message(FATAL_ERROR "${program} is installed without execute permission")
    endif()
endforeach()

# The installed report program runs and gives its help.
execute_process(COMMAND "${root}/${BINDIR}/verkehrsmessung-report" --help
    RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "^Aufruf: verkehrsmessung-report")
    message(FATAL_ERROR "The installed verkehrsmessung-report --help failed (${result}):\n${help}")
endif()

if(GUI)
    file(STRINGS "${root}/${DATADIR}/applications/verkehrsmessung.desktop" entry)
    foreach(line "Name=Verkehrsmessung" "Exec=verkehrsmessung %f" "Icon=verkehrsmessung")
        if(NOT line IN_LIST entry)
            message(FATAL_ERROR "The desktop entry lacks \"${line}\"")
        endif()
    endforeach()
endif()
message(STATUS "Installed as expected:\n  ${installed}")
