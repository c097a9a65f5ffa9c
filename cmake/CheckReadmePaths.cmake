# Checks that every file a README names in backquotes exists, so that the map
# never leads to a file that was renamed or removed.
#
#   cmake -DROOT=<tree> [-DBIN=<build tree>] -P CheckReadmePaths.cmake
#
# A name is looked for next to its README, then from the top of the tree, then
# in the build tree (files the build writes, such as the generated argument
# names or the built guide). Absolute paths, paths under $VARIABLES or ~, globs
# and bare extensions (`.cpp`) name no file of the tree and are skipped.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT must name the tree to check")
endif()

set(file_pattern "`[A-Za-z0-9_./*$~-]+[.](cpp|h|cmake|sh|md|txt|py|vmd|html|ini|xml|json)`")

# The build tree's files by name, for names without a folder.
set(built_names)
if(IS_DIRECTORY "${BIN}")
  file(GLOB_RECURSE built LIST_DIRECTORIES false "${BIN}/*.h" "${BIN}/*.html")
  foreach(path ${built})
    get_filename_component(name "${path}" NAME)
    list(APPEND built_names "${name}")
  endforeach()
endif()

function(names_a_file token out)
  set(${out} TRUE PARENT_SCOPE)
  if(token MATCHES "^[/$~]" OR token MATCHES "[*]" OR token MATCHES "^[.][A-Za-z]+$")
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(file_exists readme_dir path out)
  string(REGEX REPLACE "^[.]/" "" path "${path}")
  get_filename_component(name "${path}" NAME)
  set(found FALSE)
  if(EXISTS "${ROOT}/${readme_dir}/${path}" OR EXISTS "${ROOT}/${path}")
    set(found TRUE)
  elseif(IS_DIRECTORY "${BIN}" AND EXISTS "${BIN}/${path}")
    set(found TRUE)
  elseif(path STREQUAL name AND name IN_LIST built_names)
    set(found TRUE)
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE readmes RELATIVE "${ROOT}" "${ROOT}/README.md" "${ROOT}/*/README.md")
list(FILTER readmes EXCLUDE REGEX "^(build|[.])")

set(missing)
foreach(readme ${readmes})
  get_filename_component(readme_dir "${readme}" DIRECTORY)
  file(READ "${ROOT}/${readme}" text)
  string(REGEX MATCHALL "${file_pattern}" tokens "${text}")
  foreach(token ${tokens})
    string(REPLACE "`" "" path "${token}")
    names_a_file("${path}" is_file)
    if(is_file)
      file_exists("${readme_dir}" "${path}" found)
      if(NOT found)
        list(APPEND missing "${readme}: ${path}")
      endif()
    endif()
  endforeach()
endforeach()

if(missing)
  list(JOIN missing "\n  " listing)
  message(FATAL_ERROR "READMEs name files that do not exist:\n  ${listing}")
endif()
list(LENGTH readmes count)
message(STATUS "${count} READMEs name only existing files")
