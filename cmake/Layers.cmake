# The layer order of the tree, read by the build (link dependencies of
# vm_library) and by the include checker (cmake/CheckLayers.cmake).
#
# A zone is a folder, or a listed part of one; VM_LAYER_<zone> names the
# zones its files may include and its library may link.

# The reports library's face to the client: the report-object interfaces and
# the transfer objects the client's report objects fill.
set(VM_REPORTS_INTF_REGEX "^reports_library/(ZRepIntf|TZQROBJ_[A-Za-z0-9_]+)\\.h$")

set(VM_LAYER_FOLDERS platform codec foundation session patient_card queries_reports
    reports_library olap updater programs bench standin_server testing)

set(VM_LAYER_platform platform)
set(VM_LAYER_platform_cube platform platform_cube)
set(VM_LAYER_platform_report platform platform_report)
set(VM_LAYER_codec platform codec)
set(VM_LAYER_foundation platform platform_cube platform_report codec foundation)
set(VM_LAYER_session ${VM_LAYER_foundation} session)
set(VM_LAYER_patient_card ${VM_LAYER_session} patient_card)
set(VM_LAYER_queries_reports ${VM_LAYER_patient_card} queries_reports reports_intf)
set(VM_LAYER_olap ${VM_LAYER_queries_reports} olap)
set(VM_LAYER_reports_intf ${VM_LAYER_foundation} reports_intf)
set(VM_LAYER_reports_library ${VM_LAYER_foundation} reports_intf reports_library)
set(VM_LAYER_standin_server platform codec standin_server)
set(VM_LAYER_updater ${VM_LAYER_session} updater)
set(VM_LAYER_testing ${VM_LAYER_olap} reports_library updater standin_server programs testing)
set(VM_LAYER_programs ${VM_LAYER_olap} reports_library updater standin_server programs)
set(VM_LAYER_bench ${VM_LAYER_olap} reports_library updater standin_server programs bench)

# Tests of a zone also see testing/, their own tests/ folder and these.
set(VM_LAYER_TESTS_queries_reports reports_library)
set(VM_LAYER_TESTS_olap reports_library)

# Zones that never see the GUI modules of Qt.
set(VM_LAYER_NO_GUI platform platform_cube codec standin_server)
set(VM_LAYER_GUI_MODULES QtGui QtWidgets QtPrintSupport QtCharts)

# The zone of each library target.
set(VM_LAYER_OF_vm_platform platform)
set(VM_LAYER_OF_vm_platform_cube platform_cube)
set(VM_LAYER_OF_vm_platform_report platform_report)
set(VM_LAYER_OF_vm_codec codec)
set(VM_LAYER_OF_vm_foundation foundation)
set(VM_LAYER_OF_vm_session session)
set(VM_LAYER_OF_vm_patient_card patient_card)
set(VM_LAYER_OF_vm_queries_reports queries_reports)
set(VM_LAYER_OF_VmRep6JD reports_library)
set(VM_LAYER_OF_vm_olap olap)
set(VM_LAYER_OF_vm_updater updater)
set(VM_LAYER_OF_vm_standin standin_server)
set(VM_LAYER_OF_vm_testmain testing)

# Includes that go against the order today, each in a file someone else is
# changing right now: "<including file or folder prefix>|<included file>".
# Empty the list once those changes are in.
set(VM_LAYER_EXCEPTIONS
  # Client tests that open the stand-in's database themselves; the fixtures
  # in testing/ will do it for them.
  "patient_card/tests/|standin_server/VmSrDatabase.h"
  # The search tests run the conditions the client builds through the
  # server's own rewrite and read-only runner.
  "patient_card/tests/ZPatientSQLTest.cpp|standin_server/VmSrReadOnlySql.h"
  "patient_card/tests/ZPatientSQLTest.cpp|standin_server/VmSrSearchService.h"
)

# vm_layer_zone(<path relative to the tree> <out>): the zone of a file, empty
# for a file outside the layered folders.
function(vm_layer_zone path out)
  set(zone "")
  string(REGEX MATCH "^[^/]+" folder "${path}")
  if(folder IN_LIST VM_LAYER_FOLDERS)
    set(zone ${folder})
    if(path MATCHES "^platform/(cube|report)/")
      set(zone platform_${CMAKE_MATCH_1})
    elseif(path MATCHES "${VM_REPORTS_INTF_REGEX}")
      set(zone reports_intf)
    endif()
  endif()
  set(${out} ${zone} PARENT_SCOPE)
endfunction()

# vm_layer_check_deps(<target> <deps...>): a library links only what its
# zone may see, and a zone without the GUI links no GUI module.
function(vm_layer_check_deps target)
  set(zone ${VM_LAYER_OF_${target}})
  if(NOT zone)
    message(FATAL_ERROR "${target}: name its layer (VM_LAYER_OF_${target}) in cmake/Layers.cmake")
  endif()
  foreach(dep ${ARGN})
    set(dep_zone ${VM_LAYER_OF_${dep}})
    if(dep_zone AND NOT dep_zone IN_LIST VM_LAYER_${zone})
      message(FATAL_ERROR "${target} (${zone}) may not link ${dep} (${dep_zone}): see cmake/Layers.cmake")
    endif()
    string(REGEX REPLACE "^Qt6::" "Qt" module "${dep}")
    if(zone IN_LIST VM_LAYER_NO_GUI AND module IN_LIST VM_LAYER_GUI_MODULES)
      message(FATAL_ERROR "${target} (${zone}) may not link the GUI module ${dep}")
    endif()
  endforeach()
endfunction()

# Units that include each other today; the checker fails on any other
# include circle between units.
set(VM_LAYER_KNOWN_CIRCLES
  # A vocabulary reads its item-data descriptor; a descriptor asks the
  # vocabulary for node codes and its mode.
  foundation/TZID foundation/TZVocTree
  olap/OLAP_SQL olap/ZOLAP
  olap/PopData olap/PopGroup olap/PopInall olap/PopLay
  queries_reports/TZID_QT_CustomInterval queries_reports/TZQueryTmp queries_reports/ZQueries
)
