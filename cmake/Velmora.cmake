# Helpers shared by every folder: a folder is one library whose sources are
# found by glob, so a new unit needs no edit here; tests live in tests/.
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

function(vm_collect_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  list(FILTER srcs EXCLUDE REGEX "/app/")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# vm_filter_units(<out> KEEP|DROP <units> <sources...>): keeps or drops the
# sources whose unit name is in units.
function(vm_filter_units out mode units)
  set(kept)
  foreach(src ${ARGN})
    get_filename_component(unit ${src} NAME_WE)
    if(unit IN_LIST units)
      set(action KEEP)
    else()
      set(action DROP)
    endif()
    if(action STREQUAL mode)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# vm_library(NAME [SHARED] [EXCLUDE_DIRS dir...] [UNITS unit...]
#            [EXCLUDE_UNITS unit...] DEPS ...): the folder's library;
# EXCLUDE_DIRS names subfolders that build a library of their own, UNITS
# limits it to the named units, EXCLUDE_UNITS leaves the named units out.
# DEPS follow the layer order of cmake/Layers.cmake.
function(vm_library name)
  cmake_parse_arguments(A "SHARED" "" "DEPS;EXCLUDE_DIRS;UNITS;EXCLUDE_UNITS" ${ARGN})
  vm_layer_check_deps(${name} ${A_DEPS})
  vm_collect_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_UNITS)
    vm_filter_units(srcs KEEP "${A_UNITS}" ${srcs})
  endif()
  if(A_EXCLUDE_UNITS)
    vm_filter_units(srcs DROP "${A_EXCLUDE_UNITS}" ${srcs})
  endif()
  foreach(sub ${A_EXCLUDE_DIRS})
    foreach(src ${srcs})
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
      if(rel MATCHES "^${sub}/")
        list(REMOVE_ITEM srcs ${src})
      endif()
    endforeach()
  endforeach()
  if(NOT srcs)
    return()
  endif()
  if(A_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC
    VM_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} VM_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    VM_VERSION_RELEASE=${PROJECT_VERSION_PATCH} VM_VERSION_BUILD=${PROJECT_VERSION_TWEAK})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# vm_tests(NAME DEPS ... [ONE_AT_A_TIME FILTER]): one test executable from
# the folder's tests/. The tests FILTER (a gtest filter) names measure what
# the machine leaves a user under a load they make themselves: ctest runs
# them one at a time, beside the other tests but never beside each other,
# so that no two measure each other.
function(vm_tests name)
  cmake_parse_arguments(A "" "ONE_AT_A_TIME" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} vm_testmain)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  if(NOT A_ONE_AT_A_TIME)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${A_ONE_AT_A_TIME}"
    PROPERTIES ${properties})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${A_ONE_AT_A_TIME}"
    PROPERTIES ${properties} RESOURCE_LOCK ${name}_one_at_a_time)
endfunction()

# vm_benchmark(NAME DEPS ...): every bench_*.cpp of the folder is one program.
function(vm_benchmarks)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench_*.cpp)
  foreach(src ${benches})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  endforeach()
endfunction()
