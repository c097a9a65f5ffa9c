# Runs the README check on a small tree whose READMEs name existing files,
# then on copies that each name one file that is not there.
#
#   cmake -DWORK=<scratch folder> -P CheckReadmePathsTest.cmake
cmake_minimum_required(VERSION 3.25)
set(checker ${CMAKE_CURRENT_LIST_DIR}/CheckReadmePaths.cmake)
set(failures)

function(make_tree tree)
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/session/Login.cpp" "")
  file(WRITE "${tree}/session/tests/LoginTest.cpp" "")
  file(WRITE "${tree}/build/gen/Args.h" "")
  file(WRITE "${tree}/README.md" "The login: `session/Login.cpp`; sources `.cpp`, `*.h`, `~/x.ini`, `/etc/a.ini`, `./session/Login.cpp`.\n")
  file(WRITE "${tree}/session/README.md" "| `Login.cpp` | `tests/LoginTest.cpp` | `Args.h` (built) |\n")
endfunction()

function(run_checker tree out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -DBIN=${tree}/build -P ${checker}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  set(${out} ${rc} PARENT_SCOPE)
endfunction()

make_tree("${WORK}/good")
run_checker("${WORK}/good" rc)
if(NOT rc EQUAL 0)
  list(APPEND failures "a tree naming only existing files was refused")
endif()

# name | README | text appended to it
set(bad_cases
  "a renamed unit from the top|README.md|`session/Logon.cpp`"
  "a removed file next to its README|session/README.md|`Main.cpp`"
  "a missing test|session/README.md|`tests/MainTest.cpp`"
  "a file of another folder named from a folder|session/README.md|`olap/Pop.cpp`"
)
foreach(case ${bad_cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 readme)
  list(GET parts 2 text)
  make_tree("${WORK}/bad")
  file(APPEND "${WORK}/bad/${readme}" "${text}\n")
  run_checker("${WORK}/bad" rc)
  if(rc EQUAL 0)
    list(APPEND failures "not found: ${name}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " listing)
  message(FATAL_ERROR "The README check missed:\n  ${listing}")
endif()
