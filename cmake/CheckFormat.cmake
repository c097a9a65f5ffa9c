# Checks that every C++ source of the tree follows .clang-format (layout and
# include order), and names the files that do not.
#
#   cmake -DROOT=<tree> -DCLANG_FORMAT=<program> -P CheckFormat.cmake
#
# To mend them: clang-format -i <files>.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${ROOT}" OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "ROOT must name the tree and CLANG_FORMAT the program")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.cpp" "${ROOT}/*.h")
list(FILTER sources EXCLUDE REGEX "^(build|\\.git)/")

# One run of clang-format for many files; it names each file it would change.
set(unformatted)
set(batch)
list(LENGTH sources count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET sources ${index} source)
  list(APPEND batch "${source}")
  list(LENGTH batch size)
  if(size EQUAL 100 OR index EQUAL last)
    execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${batch}
      WORKING_DIRECTORY "${ROOT}" OUTPUT_QUIET ERROR_VARIABLE errors)
    string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error:" hits "${errors}")
    foreach(hit ${hits})
      string(REGEX REPLACE ":[0-9]+:[0-9]+: error:$" "" file "${hit}")
      list(APPEND unformatted "${file}")
    endforeach()
    set(batch)
  endif()
endforeach()

list(REMOVE_DUPLICATES unformatted)
if(unformatted)
  list(JOIN unformatted "\n  " text)
  message(FATAL_ERROR "Not laid out as .clang-format says (clang-format -i mends them):\n  ${text}")
endif()
