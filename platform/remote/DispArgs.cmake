# Writes the parameter names of every server method from the catalogue:
#
#   cmake -DCATALOGUE=<DispCatalogue.h> -DOUT=<DispArgs.h> -P DispArgs.cmake
#
# For each method a namespace ZArg::<Method> with one constant per parameter
# (its method and its position in the call, typed by its direction), so that
# code names a parameter the compiler knows; and ZArgAny with the names that
# several methods share, for code that serves more than one method.
cmake_minimum_required(VERSION 3.25)

# The entries end in the macro's line continuations, which a list of lines
# would take for escapes: the entries are matched in the whole text, and
# their count against the lines that start one.
file(READ "${CATALOGUE}" catalogue)
string(REGEX MATCHALL "\n[ \t]*X\\(" starts "${catalogue}")
string(REGEX MATCHALL "X\\([0-9]+, *[A-Za-z_][A-Za-z0-9_]*, *\"[^\"]*\", *\"[^\"]*\"\\)" entries "${catalogue}")
list(LENGTH starts start_count)
list(LENGTH entries entry_count)
if(NOT start_count EQUAL entry_count)
  message(FATAL_ERROR "${CATALOGUE}: ${start_count} entries, of which ${entry_count} can be read")
endif()

set(body "")
set(methods "")
set(shared "")
set(seen_names "")
foreach(entry ${entries})
  if(NOT entry MATCHES "X\\(([0-9]+), *([A-Za-z_][A-Za-z0-9_]*), *\"([^\"]*)\", *\"([^\"]*)\"\\)")
    message(FATAL_ERROR "Cannot read the catalogue entry: ${entry}")
  endif()
  set(method "${CMAKE_MATCH_2}")
  set(params "${CMAKE_MATCH_3}")
  if(method IN_LIST methods)
    message(FATAL_ERROR "The catalogue names ${method} twice")
  endif()
  list(APPEND methods ${method})

  string(FIND "${params}" "->" arrow)
  if(arrow LESS 0)
    set(in_part "${params}")
    set(out_part "")
  else()
    string(SUBSTRING "${params}" 0 ${arrow} in_part)
    math(EXPR after "${arrow} + 2")
    string(SUBSTRING "${params}" ${after} -1 out_part)
  endif()

  string(APPEND body "namespace ${method} {\n")
  set(index 0)
  set(names "")
  foreach(dir In Out)
    if(dir STREQUAL "In")
      set(part "${in_part}")
    else()
      set(part "${out_part}")
    endif()
    string(REPLACE "," ";" items "${part}")
    foreach(item ${items})
      string(STRIP "${item}" item)
      if(item STREQUAL "")
        continue()
      endif()
      if(NOT item MATCHES "^[A-Z]+\\?? +([A-Za-z_][A-Za-z0-9_]*)$")
        message(FATAL_ERROR "${method}: cannot read the parameter \"${item}\"")
      endif()
      set(name "${CMAKE_MATCH_1}")
      if(name IN_LIST names)
        message(FATAL_ERROR "${method}: the parameter ${name} is named twice")
      endif()
      list(APPEND names ${name})
      if(name IN_LIST seen_names AND NOT name IN_LIST shared)
        list(APPEND shared ${name})
      endif()
      list(APPEND seen_names ${name})
      string(APPEND body "inline constexpr TZDisp${dir}Arg ${name}{ZDisp::${method}, ${index}};\n")
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  string(APPEND body "} // namespace ${method}\n")
endforeach()

list(SORT shared)
set(any "")
foreach(name ${shared})
  string(APPEND any "inline constexpr TZDispArgName ${name}{\"${name}\"};\n")
endforeach()

set(text "#pragma once
// Made from DispCatalogue.h by DispArgs.cmake at build time.
#include \"platform/remote/DispCatalogue.h\"
#include \"platform/remote/DispParam.h\"

namespace ZArg {
${body}} // namespace ZArg

namespace ZArgAny {
${any}} // namespace ZArgAny
")

file(WRITE "${OUT}" "${text}")
