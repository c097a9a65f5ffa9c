# Runs the window-rules checker on a small tree that keeps the rules, then
# on copies with one fault each.
#
#   cmake -DWORK=<scratch folder> -P CheckWindowRulesTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CheckerCases.cmake)
set(checker ${CMAKE_CURRENT_LIST_DIR}/CheckWindowRules.cmake)
set(failures)

# Each item "path>line" appends the line to the file, "path=text" replaces
# the file's text; "~" stands for ";" and "^" for ",".
function(write_items tree)
  foreach(item ${ARGN})
    string(REGEX MATCH "^[^>=]+" path "${item}")
    string(LENGTH "${path}" at)
    string(SUBSTRING "${item}" ${at} 1 how)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${item}" ${at} -1 text)
    string(REPLACE "~" ";" text "${text}")
    string(REPLACE "^" "," text "${text}")
    if(how STREQUAL "=")
      file(WRITE "${tree}/${path}" "${text}\n")
    else()
      file(APPEND "${tree}/${path}" "${text}\n")
    endif()
  endforeach()
endfunction()

set(good_tree
  "foundation/TZFRoot.h>class TZFRoot_ : public QDialog {"
  "foundation/TZFRoot.cpp>TZFRoot_::TZFRoot_() {}"
  "foundation/ZDialogs.cpp>void ZShowError(const QString &t) { ZMessageDlg(t^ mtError^ {mbOK})~ }"
  "foundation/ZDialogs.cpp>bool ZShowResult(const TZResult &r) { ZShowError(r.Notes.first().Text)~ }"
  "session/Model.h>class TModel : public QObject {"
  "session/Model.cpp>TZResult TModel::Save() { return IVmServer6JDDisp(s).Run(ZDisp::A_Save^ args^ t)~ }"
  "session/Model.cpp>// A refusal is shown by the window with ZShowError(text)."
  "session/Form.h>class TfrmForm"
  "session/Form.h>    : public TZFRoot_"
  "session/Form.h>{"
  "session/Form.cpp>#include \"session/IVmServer6JDDisp.h\""
  "session/Form.cpp>void TfrmForm::Save() { if (!ZShowResult(FModel.Save())) ZShowError(t)~ }"
  "session/Derived.h>class TfrmDerived final : public TfrmForm^ private IHost {"
  "session/Derived.cpp>void TfrmDerived::Ask() { if (ZConfirm(t) == IDYES) Save()~ }"
  "session/Listed.cpp>void ZOld() { ZShowInfo(t)~ }"
  "programs/Prog.cpp>int main() { return ZShowResult(Run()) ? 0 : 1~ }"
  "foundation/Tree.h>class TTree : public QTreeView {"
  "session/Panel.h>class TPanel : public QFrame {"
  "session/Panel.cpp>void TPanel::Warn() { QMessageBox::warning(this^ t^ t)~ }"
  "session/Panel.cpp>void TPanel::Load() { FModel.Run(ZDate())~ form->Run()~ }"
  "foundation/Tree.cpp>void TTree::Find() { ZShowResultBox(FModel.Find())~ }"
  "session/tests/FormTest.cpp>TEST(Form^ Save) { ZShowError(t)~ s->Call(ZDisp::A_Save^ args)~ }"
  "standin_server/Srv.cpp>void Serve() { ZShowError(t)~ }"
  "platform/core/Base.cpp>void Base() { ZShowError(t)~ }"
  "cmake/WindowRules.txt=# unit|why it is still here\nsession/Listed.cpp|not yet converted"
)

# name | the item that brings the fault
set(bad_cases
  "a model shows a box|session/Model.cpp>void TModel::Load() { ZShowInfo(t)~ }"
  "a model asks a question|session/Model.cpp>bool TModel::Ask() { return QMessageBox::question(nullptr^ t^ t)~ }"
  "a model shows a result|session/Model.cpp>void TModel::Done() { ZShowResult(r)~ }"
  "a model shows a result in boxes|session/Model.cpp>void TModel::Done() { ZShowResultBox(r)~ }"
  "a model offers its own buttons|session/Model.cpp>int TModel::Ask() { return ZMessageDlgButtons(t^ mtInformation^ b)~ }"
  "a model uses a box object|session/Model.cpp>void TModel::Ask()\n{\n    QMessageBox box~\n    box.exec()~\n}"
  "a model includes the box class|session/Model.cpp>#include <QMessageBox>"
  "a model shows through a variable|session/Model.cpp>void TModel::Warn()\n{\n    auto show = &ZShowError~\n    show(t)~\n}"
  "a header-only helper shows a box|session/Helper.h>inline void ZWarn(const QString &t) { ZShowInfo(t)~ }"
  "a throwaway widget class beside a model's box|session/Model.cpp>class TPad : public QWidget {}~\nvoid ZWarn() { ZShowInfo(t)~ }"
  "a model declares a widget class|session/Model.h>class TPad : public QWidget {\n    int FSize = 0~\n}~"
  "a model's member beside a throwaway widget shows a box|session/Model.cpp>class TPad : public QWidget {}~\nvoid TModel::Warn() { ZShowInfo(t)~ }"
  "a tree view calls the server|foundation/Tree.cpp>void TTree::Load() { FServer->Call(ZDisp::A_Load^ args)~ }"
  "a window invokes|session/Form.cpp>void TfrmForm::Load() { IVmServer6JDDisp(s).Invoke(ZDisp::A_Load^ args)~ }"
  "a derived window calls raw|session/Derived.cpp>void TfrmDerived::Load() { FServer->Call(ZDisp::A_Load^ args)~ }"
  "a window names the interface|session/Derived.cpp>void TfrmDerived::Load() { const IVmServer6JDDisp server(s)~ }"
  "a window calls by a given number|session/Form.cpp>QVariant TfrmForm::Ask() { return FServer->Call(ADispId^ args)~ }"
  "a window calls by a literal number|session/Form.cpp>void TfrmForm::Load() { FServer->Call(373^ args)~ }"
  "a window asks for a code|session/Form.cpp>qint32 c = server.InvokeForCode(ZDisp::A_Load^ args)~"
  "a window invokes with a variable id|session/Form.cpp>void TfrmForm::Load() { server.Invoke(id^ args)~ }"
  "a window invokes on a parameter|session/Form.cpp>void TfrmForm::Load(Server &s) { s.Invoke(id^ args)~ }"
  "a window breaks the call across lines|session/Form.cpp>void TfrmForm::Load()\n{\n    FServer\n        ->Call(\n            id^ args)~\n}"
  "a window reads records|session/Form.cpp>void TfrmForm::Load() { FServer->GetRecords(q^ rows)~ }"
  "a window hands a method id to a helper|session/Form.cpp>void TfrmForm::Calc() { ZRepCalc(FServer^ ZDisp::Rep_F7_Calc^ args)~ }"
  "a window reads an answer by its argument id|session/Form.cpp>void TfrmForm::Show() { Out(args^ ZArg::Rep_F7_Calc::Table2100)~ }"
  "a window calls from its header|session/Form.h>void Load() { FServer->Run(ZDisp::A_Load^ args^ t)~ }"
  "a panel on a frame calls the server|session/Panel.cpp>void TPanel::Load() { FServer->Call(id^ args)~ }"
  "a window's member in another file calls the server|session/FormLoad.cpp>void TfrmForm::Load() { FServer->Call(id^ args)~ }"
  "a header-only window calls the server|session/Pad.h=class TPad : public QDialog {\n    void Load() { FServer->Call(id^ args)~ }\n}~"
  "a start block calls the server|programs/Prog.cpp>void Load() { IVmServer6JDDisp(s).Invoke(ZDisp::A_Load^ args)~ }"
  "a listed unit keeps the rules|session/Listed.cpp=void ZOld() {}"
  "a listed unit is gone|cmake/WindowRules.txt>session/Gone.cpp|moved"
)

function(run_checker tree out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${checker}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(tree ${WORK}/good)
write_items(${tree} ${good_tree})
run_checker(${tree} result output)
if(NOT result EQUAL 0)
  list(APPEND failures "a tree that keeps the rules fails:\n${output}")
endif()

set(n 0)
foreach(case ${bad_cases})
  math(EXPR n "${n} + 1")
  vm_case_parts("${case}" name items)
  set(tree ${WORK}/bad${n})
  file(COPY ${WORK}/good/ DESTINATION ${tree})
  write_items(${tree} ${items})
  run_checker(${tree} result output)
  string(REGEX MATCH "^[^.]+" offender "${items}")
  if(offender STREQUAL "cmake/WindowRules")
    set(offender "session/Gone")
  endif()
  vm_expect_caught("${name}" "${offender}" "${result}" "${output}")
  if(NOT result EQUAL 0 AND NOT output MATCHES "\n *hint: [^\n]+")
    list(APPEND failures "${name}: the report gives no hint of the fix:\n${output}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "The window-rules checker holds")
