# cmake -DSCRIPTS=<cmake folder> -DWORK=<scratch folder> -P SourceChecksTest.cmake
#
# Runs CheckRooms.cmake and CheckDialogs.cmake on trees written into WORK, one case each: a
# tree that keeps the rule must pass, one that breaks it must fail with a message naming the
# offending file (and, for the dialogs, its line).
cmake_minimum_required(VERSION 3.25)

set(failures "")

# Writes the files of a case: pairs of a path under the tree's src/ and its content, in which
# % stands for a semicolon (a semicolon would split the list of arguments).
function(write_tree tree)
    file(REMOVE_RECURSE "${tree}")
    set(files ${ARGN})
    list(LENGTH files count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET files ${i} path)
        list(GET files ${j} content)
        string(REPLACE "%" ";" content "${content}")
        file(WRITE "${tree}/src/${path}" "${content}\n")
    endforeach()
endfunction()

# Runs the check on the case's tree, written from the pairs after FILES. With no EXPECT the
# check must pass; otherwise it must fail with a message that shows every text after EXPECT.
function(expect_check name check)
    cmake_parse_arguments(PARSE_ARGV 2 C "" "" "EXPECT;FILES")
    set(tree "${WORK}/${name}")
    write_tree("${tree}" ${C_FILES})
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree}/src -DSTAMP=${tree}/stamp
                -P "${SCRIPTS}/Check${check}.cmake"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT C_EXPECT)
        if(NOT result EQUAL 0 OR NOT EXISTS "${tree}/stamp")
            string(APPEND failures "\n${name}: Check${check} failed a tree that keeps its rule:\n${output}")
        endif()
    else()
        if(result EQUAL 0)
            string(APPEND failures "\n${name}: Check${check} passed a tree that breaks its rule")
        elseif(EXISTS "${tree}/stamp")
            string(APPEND failures "\n${name}: Check${check} failed but wrote its stamp")
        endif()
        foreach(text IN LISTS C_EXPECT)
            string(FIND "${output}" "${text}" at)
            if(at EQUAL -1)
                string(APPEND failures "\n${name}: the message lacks \"${text}\":\n${output}")
            endif()
        endforeach()
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The dialogs: a window logic, the Qt layer, the document and a comment may name them; a record
# or computation may not, whichever of the four names it uses.
set(asking "void Ask() {\n    Dialogs().ShowMessage(\"Fehler\")%\n}")
expect_check(dialogs_allowed Dialogs FILES
    routes/RouteEditorLogic.cpp "${asking}"
    measurement/MeasurementWindowLogic.cpp "${asking}"
    count/gui/CountingWindow.cpp "${asking}"
    plot/gui/Graph2D.cpp "bool Save(std::string& name) { return ChooseFileToWrite(name)% }"
    document/Document.cpp "${asking}"
    foundation/Services.cpp "IDialogs& Dialogs()%"
    routes/Route.cpp "// The route's caller shows the fault (Dialogs().ShowMessage).\nint ScriptedDialogs()%")
expect_check(dialogs_in_a_record Dialogs EXPECT "src/routes/Route.cpp:4: Dialogs()" FILES
    routes/Route.h "#pragma once"
    routes/Route.cpp "#include \"routes/Route.h\"\n\n${asking}")
expect_check(dialogs_every_name Dialogs EXPECT
    "src/files/SafeFile.cpp:1: ChooseFileToWrite"
    "src/numerics/Polynom.h:2: IDialogs"
    "src/xml/XmlTree.cpp:1: SetDialogs"
    "src/plot/PlotPainter.cpp:1: Dialogs ( )"
    "src/count/CountRecord.cpp:2: Dialogs()"
    FILES
    files/SafeFile.cpp "bool Save(std::string& name) { return ChooseFileToWrite(name)% }"
    numerics/Polynom.h "#pragma once\nclass IDialogs%"
    xml/XmlTree.cpp "void Quiet() { SetDialogs(nullptr)% }"
    plot/PlotPainter.cpp "void Paint() { Dialogs ( ).ShowMessage(\"x\")% }"
    count/CountRecord.cpp "int a%\nbool b = Dialogs().Ask(\"a\", \"b\", TButtons::YesNo) == TAnswer::Yes%")

# The rooms: an include downwards passes, one upwards or sideways between the record rooms fails.
expect_check(rooms_downwards Rooms FILES
    measurement/Analysis.cpp "#include \"routes/Route.h\"\n#include \"numerics/Polynom.h\""
    document/Document.cpp "#include \"count/CountRecord.h\"")
expect_check(rooms_upwards Rooms EXPECT
    "src/routes/Route.cpp"
    "the room routes may not include measurement"
    FILES
    routes/Route.cpp "#include \"measurement/Analysis.h\"")
expect_check(rooms_sideways Rooms EXPECT
    "src/count/CountRecord.cpp"
    "the room count may not include measurement"
    FILES
    count/CountRecord.cpp "#include \"measurement/MeasurementRecord.h\"")

file(REMOVE_RECURSE "${WORK}")
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "Every source check passed and failed where it should.")
