# Runs the layer checker on a small tree that follows the order, then on
# copies with one wrong include each, and the link check on a few DEPS.
#
#   cmake -DWORK=<scratch folder> -P CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CheckerCases.cmake)
set(checker ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
set(failures)

# Each item "path>include" writes #include <include> into the file.
function(write_items tree)
  foreach(item ${ARGN})
    string(FIND "${item}" ">" at)
    string(SUBSTRING "${item}" 0 ${at} path)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${item}" ${at} -1 inc)
    file(APPEND "${tree}/${path}" "#include ${inc}\n")
  endforeach()
endfunction()

set(good_tree
  "platform/core/Base.h><QString>"
  "platform/report/Page.h>\"platform/core/Base.h\""
  "platform/report/Page.h><QWidget>"
  "platform/report/Page_p.h>\"platform/report/Page.h\""
  "platform/report/Page.cpp>\"platform/report/Page_p.h\""
  "codec/ZSystem.h>\"platform/core/Base.h\""
  "codec/ZStringProc.cpp>\"codec/ZSystem.h\""
  "foundation/Grid.h>\"codec/ZSystem.h\""
  "foundation/Grid.h><QWidget>"
  "foundation/Grid.cpp>\"foundation/Grid.h\""
  "foundation/tests/Fix.h>\"foundation/Grid.h\""
  "foundation/tests/GridTest.cpp>\"Fix.h\""
  "foundation/tests/GridTest.cpp>\"testing/Main.h\""
  "session/Login.h>\"foundation/Grid.h\""
  "session/Login.cpp>\"session/Login.h\""
  "reports_library/ZRepIntf.h><QString>"
  "reports_library/Rep.cpp>\"reports_library/ZRepIntf.h\""
  "reports_library/Rep.cpp>\"platform/report/Page.h\""
  "reports_library/Rep.cpp>\"foundation/Grid.h\""
  "queries_reports/Bind.h>\"reports_library/ZRepIntf.h\""
  "queries_reports/Bind.h>\"session/Login.h\""
  "queries_reports/tests/BindTest.cpp>\"reports_library/Rep.h\""
  "standin_server/Srv.cpp>\"codec/ZSystem.h\""
  "standin_server/Srv.cpp><QTcpServer>"
  "testing/Main.h>\"standin_server/Srv.h\""
  "testing/Main.h>\"queries_reports/Bind.h\""
)

# name | items of the wrong include(s), separated by commas
set(bad_cases
  "reports library sees the session|reports_library/Rep2.cpp>\"session/Login.h\""
  "client interface sees the session|reports_library/ZRepIntf.h>\"session/Login.h\""
  "session sees the reports library|session/Rep.cpp>\"reports_library/ZRepIntf.h\""
  "foundation sees the session|foundation/Up.cpp>\"session/Login.h\""
  "relative include upwards|session/Rel.cpp>\"../queries_reports/Bind.h\""
  "stand-in sees widgets|standin_server/Gui.cpp><QWidget>"
  "stand-in sees a widgets module|standin_server/Gui.cpp><QtWidgets/QDialog>"
  "stand-in sees the foundation|standin_server/Voc.cpp>\"foundation/Grid.h\""
  "codec sees the foundation|codec/ZStringProc.h>\"foundation/Grid.h\""
  "tests see another folder's tests|session/tests/T.cpp>\"foundation/tests/Fix.h\""
  "code sees the test fixtures|session/Fixture.cpp>\"testing/Main.h\""
  "platform sees its report engine|platform/core/P.cpp>\"platform/report/Page.h\""
  "include circle|session/Conn.cpp>\"session/Login.h\",session/Login.cpp>\"session/Conn.h\""
)

function(run_checker tree out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -DGUI_HEADER_DIRS=${WORK}/gui -P ${checker}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/gui/QWidget "")

set(tree ${WORK}/good)
write_items(${tree} ${good_tree})
file(TOUCH ${tree}/reports_library/Rep.h ${tree}/standin_server/Srv.h)
run_checker(${tree} result output)
if(NOT result EQUAL 0)
  list(APPEND failures "a tree in order fails:\n${output}")
endif()

set(n 0)
foreach(case ${bad_cases})
  math(EXPR n "${n} + 1")
  vm_case_parts("${case}" name items)
  string(REPLACE "," ";" items "${items}")
  set(tree ${WORK}/bad${n})
  file(COPY ${WORK}/good/ DESTINATION ${tree})
  write_items(${tree} ${items})
  run_checker(${tree} result output)
  list(GET items 0 first)
  string(REGEX MATCH "^[^.]+" offender "${first}")
  vm_expect_caught("${name}" "${offender}" "${result}" "${output}")
endforeach()

# Link dependencies: target | deps | whether the layer order allows them.
set(link_cases
  "vm_session|vm_foundation|ok"
  "VmRep6JD|vm_platform_report vm_foundation|ok"
  "vm_standin|vm_codec vm_platform Qt6::Network|ok"
  "vm_foundation|vm_session|wrong"
  "VmRep6JD|vm_session|wrong"
  "vm_codec|vm_foundation|wrong"
  "vm_standin|Qt6::Widgets|wrong"
  "vm_unplaced|vm_platform|wrong"
)
foreach(case ${link_cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 target)
  list(GET parts 1 deps)
  list(GET parts 2 expected)
  file(WRITE ${WORK}/link.cmake "cmake_minimum_required(VERSION 3.25)\ninclude(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)\nvm_layer_check_deps(${target} ${deps})\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/link.cmake RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if((expected STREQUAL "ok") AND NOT (result EQUAL 0))
    list(APPEND failures "link refused: ${target} -> ${deps}")
  elseif((expected STREQUAL "wrong") AND (result EQUAL 0))
    list(APPEND failures "link let through: ${target} -> ${deps}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "The layer checker holds")
