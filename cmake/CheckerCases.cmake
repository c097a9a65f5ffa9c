# What the checkers' own tests share: a case "name|items" of faults written
# into a copy of a tree that keeps the rules, and whether the checker caught
# it.

# The name and the items of a case, split at its first "|".
function(vm_case_parts case out_name out_items)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} name)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 items)
  set(${out_name} "${name}" PARENT_SCOPE)
  set(${out_items} "${items}" PARENT_SCOPE)
endfunction()

# Adds to failures when the checker let the faulty tree pass (result 0) or
# its report does not name the offender.
function(vm_expect_caught name offender result output)
  if(result EQUAL 0)
    set(failures ${failures} "not caught: ${name}" PARENT_SCOPE)
  elseif(NOT output MATCHES "${offender}")
    set(failures ${failures} "${name}: the report does not name ${offender}:\n${output}" PARENT_SCOPE)
  endif()
endfunction()
