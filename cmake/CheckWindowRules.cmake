# Checks who shows messages and who calls the server in the client's code:
# only a window shows a message box (anything else returns a TZResult or
# raises, and the window that called it shows), and no window talks to the
# server in any form (its model or service does).
#
#   cmake -DROOT=<tree> [-DALLOW=<file>] -P CheckWindowRules.cmake
#
# Every production .h and .cpp of the client's folders is read. Windows are
# found by structure, not by the shape of a call:
# - a window class derives, directly or through classes of the tree, from a
#   widget class of Qt (WIDGET_BASES) or of the tree;
# - a window file declares a window class that has a body, defines a member
#   of one (in whatever file), or defines main (the top level of a program,
#   which shows what the program's flow returns); both files of a unit
#   (Name.h, Name.cpp) are window files when one is.
# A window file names no ZDisp::/ZArg:: method or argument, no server
# interface and calls no server routine, on whatever object, with whatever
# id, however the call is broken across lines. A message box (a message
# routine of foundation/ZDialogs, or QMessageBox in any use) appears only in
# a member of a window class, or in a free function of a window file.
# ALLOW (default cmake/WindowRules.txt of the tree) lists the units not yet
# converted, one "path|reason" a line; a listed unit that keeps the rules is
# reported too, so that the list shrinks with every conversion. Fails with
# the offending files, each with a hint of the fix.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT must name the tree to check")
endif()
if(NOT ALLOW)
  set(ALLOW "${ROOT}/cmake/WindowRules.txt")
endif()

set(CLIENT_FOLDERS codec foundation session patient_card queries_reports reports_library olap updater programs)
# Folders whose classes may be bases of the client's windows.
set(CLASS_FOLDERS platform ${CLIENT_FOLDERS})
# Qt's widget classes the tree derives from or may: everything a user sees
# and works in, item views and menus included.
set(WIDGET_BASES QWidget QDialog QMainWindow QFrame QAbstractScrollArea QScrollArea QAbstractItemView
    QTableView QTreeView QListView QTableWidget QTreeWidget QListWidget QHeaderView QMenu QMenuBar QToolBar
    QStatusBar QLabel QLineEdit QTextEdit QPlainTextEdit QTextBrowser QComboBox QAbstractButton QPushButton
    QToolButton QCheckBox QRadioButton QGroupBox QTabWidget QTabBar QStackedWidget QSplitter QProgressBar
    QAbstractSpinBox QSpinBox QDoubleSpinBox QDateTimeEdit QDateEdit QGraphicsView QChartView)
# The message routines themselves.
set(BOX_ROUTINES_HOME foundation/ZDialogs.h foundation/ZDialogs.cpp)

set(id "[A-Za-z_][A-Za-z0-9_]*")
# A message box: a routine of ZDialogs named in any way (called, taken as a
# value), or Qt's box class in any use.
set(box_pattern "(^|[^A-Za-z0-9_])(ZShowError|ZShowErrorBox|ZShowInfo|ZMessageDlg[A-Za-z]*|ZMessageBox|ZMessageBoxError")
string(APPEND box_pattern "|ZMessageBoxInfo|ZConfirm[A-Za-z]*|ZShowWarning[A-Za-z]*|ZShowResult[A-Za-z]*|ZShowCardResult")
string(APPEND box_pattern "|ZShowReportResult|ZShowAndLogError|ZShowWrittenDocument|ZCheckFilled|ZCheckFilled_Page")
string(APPEND box_pattern "|ZCheckCondition|QMessageBox)([^A-Za-z0-9_]|$)")
# Talking to the server: the method and argument tables, the server's
# interfaces by value or reference, and its routines on any object (Call
# and Run as the server has them: an id first, then the arguments).
set(call_pattern "(^|[^A-Za-z0-9_])(ZDisp|ZArg|ZArgAny)::|IVmServer6JDDisp|IAppServer[ \t\n]*[&]")
string(APPEND call_pattern "|(^|[^A-Za-z0-9_])(Invoke|InvokeForCode|InvokeRepeatedly|CallRepeatedly|GetRecords")
string(APPEND call_pattern "|CallThenGetRecords)[ \t\n]*\\(|(->|\\.)[ \t\n]*(Call|Run)[ \t\n]*\\([^(),]*,")

set(hint_call "hint: move the call, its ids and the reading of its answer into the window's model or service and show what it returns")
set(hint_box "hint: return a TZResult/TZValueResult (or raise) and let the window that called it show the message")
set(hint_stale "hint: take these lines off the list")

function(glob_folders folders out)
  set(found)
  foreach(folder ${folders})
    if(IS_DIRECTORY "${ROOT}/${folder}")
      file(GLOB_RECURSE part RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
      list(APPEND found ${part})
    endif()
  endforeach()
  list(FILTER found EXCLUDE REGEX "/tests/")
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The code of a file without its // comments and the includes of the
# tree's headers (a header included calls nothing; Qt's box class included
# counts as a use), as one text and as lines. A ";" of the code reads as "@"
# in the lines: a CMake list cannot hold it.
function(read_code file out_text out_lines)
  file(READ "${ROOT}/${file}" text)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "#[ \t]*include[ \t]*\"[^\n]*" "" text "${text}")
  set(${out_text} "${text}" PARENT_SCOPE)
  string(REPLACE ";" "@" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out_lines} "${lines}" PARENT_SCOPE)
endfunction()

# Every "class Name : ... Base" of the tree as pairs Name>Base; per file,
# the classes it declares with a body.
glob_folders("${CLASS_FOLDERS}" class_files)
set(derivations)
foreach(file ${class_files})
  file(READ "${ROOT}/${file}" text)
  string(REGEX MATCHALL "(class|struct)[ \t\n]+${id}[ \t\n]*(final[ \t\n]*)?:[^;{]*\\{[ \t\n]*}?" heads "${text}")
  foreach(head ${heads})
    string(REGEX MATCH "(class|struct)[ \t\n]+(${id})" _ "${head}")
    set(name "${CMAKE_MATCH_2}")
    string(REGEX MATCHALL "(public|protected|private)[ \t\n]+[A-Za-z_][A-Za-z0-9_:]*" bases "${head}")
    foreach(base ${bases})
      string(REGEX REPLACE "^[a-z]+[ \t\n]+" "" base "${base}")
      list(APPEND derivations "${name}>${base}")
    endforeach()
    if(NOT head MATCHES "}$")
      list(APPEND "classes_of_${file}" "${name}")
    endif()
  endforeach()
endforeach()

# The window classes: the widget bases and everything deriving from them.
set(windows ${WIDGET_BASES})
while(TRUE)
  set(grown FALSE)
  foreach(pair ${derivations})
    string(REPLACE ">" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 base)
    if(base IN_LIST windows AND NOT name IN_LIST windows)
      list(APPEND windows "${name}")
      set(grown TRUE)
    endif()
  endforeach()
  if(NOT grown)
    break()
  endif()
endwhile()

# The class a line at the left margin opens the body of: "Class::member("
# of a definition, "class Class" of a declaration; empty for a free
# function, and at the end of a body. Other lines leave the owner as it is.
function(owner_of line current out)
  set(owner "${current}")
  if(line MATCHES "^[ \t]" OR line STREQUAL "")
  elseif(line MATCHES "^(${id}::~?${id}|.*[^A-Za-z0-9_:]${id}::~?${id})[ \t]*\\(")
    string(REGEX MATCH "(${id})::~?${id}[ \t]*\\(" _ "${line}")
    set(owner "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^(class|struct)[ \t]+(${id})[^@]*$")
    set(owner "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^(}|namespace|${id}[^=]*\\()")
    set(owner "")
  endif()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

set(allowed)
if(EXISTS "${ALLOW}")
  file(STRINGS "${ALLOW}" entries REGEX "^[^#].*\\|")
  foreach(entry ${entries})
    string(REGEX REPLACE "\\|.*$" "" path "${entry}")
    list(APPEND allowed "${path}")
  endforeach()
endif()

# Window files: declarations of window classes, definitions of their
# members wherever they are, start blocks; then the other file of a unit.
glob_folders("${CLIENT_FOLDERS}" client_files)
set(window_files)
foreach(file ${client_files})
  read_code("${file}" text lines)
  set("text_of_${file}" "${text}")
  set(is_window FALSE)
  foreach(name ${classes_of_${file}})
    if(name IN_LIST windows)
      set(is_window TRUE)
    endif()
  endforeach()
  string(REGEX MATCHALL "(^|\n)([^\n \t#][^\n;{(]*[^A-Za-z0-9_:\n])?${id}::~?${id}[ \t]*\\(" heads "${text}")
  foreach(head ${heads})
    string(REGEX MATCH "(${id})::~?${id}[ \t]*\\($" _ "${head}")
    if(CMAKE_MATCH_1 IN_LIST windows)
      set(is_window TRUE)
    endif()
  endforeach()
  if(text MATCHES "(^|[^A-Za-z0-9_])int[ \t]+main[ \t]*\\(")
    set(is_window TRUE)
  endif()
  if(is_window)
    string(REGEX REPLACE "\\.(h|cpp)$" "" unit "${file}")
    list(APPEND window_files "${file}" "${unit}.h" "${unit}.cpp")
  endif()
endforeach()

set(violations)
set(stale)
foreach(file ${client_files})
  set(text "${text_of_${file}}")
  set(found "")
  if(file IN_LIST window_files)
    string(REGEX MATCH "${call_pattern}" hit "${text}")
    if(hit)
      string(REGEX REPLACE "^[^A-Za-z.-]|[ \t\n]+" "" hit "${hit}")
      set(found "a window that talks to the server (${hit})\n    ${hint_call}")
    endif()
  endif()
  if(NOT found AND NOT file IN_LIST BOX_ROUTINES_HOME AND text MATCHES "${box_pattern}")
    read_code("${file}" text lines)
    set(owner "")
    foreach(line IN LISTS lines)
      owner_of("${line}" "${owner}" owner)
      if(NOT line MATCHES "${box_pattern}")
        continue()
      endif()
      if(NOT ((owner AND owner IN_LIST windows) OR (NOT owner AND file IN_LIST window_files)))
        string(REGEX MATCH "${box_pattern}" hit "${line}")
        string(REGEX REPLACE "^[^A-Za-z]|[^A-Za-z0-9_]$" "" hit "${hit}")
        if(owner)
          set(where "in ${owner}, which is no window")
        else()
          set(where "in a free function of a file that is no window")
        endif()
        set(found "shows a message box (${hit}) ${where}\n    ${hint_box}")
        break()
      endif()
    endforeach()
  endif()
  if(found AND NOT file IN_LIST allowed)
    list(APPEND violations "${file}: ${found}")
  elseif(NOT found AND file IN_LIST allowed)
    list(APPEND stale "${file}")
  endif()
endforeach()

foreach(path ${allowed})
  if(NOT EXISTS "${ROOT}/${path}")
    list(APPEND stale "${path}")
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n  " text)
  list(APPEND violations "listed in ${ALLOW} but keeping the rules or gone:\n  ${text}\n    ${hint_stale}")
endif()
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Against the window rules:\n  ${text}")
endif()
message(STATUS "Only windows show messages and no window talks to the server (${ROOT})")
