/*
 * Drives the criteria form for report types 8 to 28. Load binds each parameter id to its
 * criterion, hides the ones the report type does not take and sets the row type. The tree and
 * combo boxes then edit the criteria, ZValidate checks the key nodes, and ZCalc sends CalcArgs to
 * the server and shows the result through a TZRep_AB. When rows run by localisation (FRowTp 2),
 * the first two tree nodes have swapped criteria, so Load and the destructor swap them back first.
 */
#include "queries_reports/ZAB.h"
#include "codec/ZSystem.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZControlGroups.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZWaitCursor.h"
#include "platform/core/AnsiText.h"
#include "queries_reports/TZABCalc.h"
#include "queries_reports/TZQueryTmp.h"
#include "queries_reports/TZRep_AB.h"
#include "queries_reports/ZDLLF.h"
#include "queries_reports/ZRepInfo.h"
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

const QByteArray ParamIds[] = {"A.1", "B.1", "C.1", "C.2", "C.3", "C.4", "C.5", "C.6"};
const QString TextTerr = QStringLiteral("Территория");
const QString TextLoc = QStringLiteral("Локализация");

// The parameters that a report does not take.
QList<QByteArray> NoParamIds(qint32 ARepTp)
{
    // Types not in the table, such as 14 to 17, 21 and 22, get an empty list and so take every
    // parameter; 18 and 19 are listed with no exclusions.
    static const QHash<qint32, QList<QByteArray>> table = {
        {8, {"C.5", "C.6"}},
        {9, {"C.5", "C.6"}},
        {10, {"C.5", "C.6"}},
        {11, {"C.6"}},
        {12, {"C.6"}},
        {13, {"C.6"}},
        {18, {}},
        {19, {}},
        {20, {"C.6"}},
        {23, {"C.2", "C.6"}},
        {24, {"C.3", "C.6"}},
        {25, {"C.2", "C.3", "C.6"}},
        {26, {"C.2", "C.6"}},
        {27, {"C.3", "C.6"}},
        {28, {"C.2", "C.3", "C.6"}},
    };
    return table.value(ARepTp);
}

bool IsReportKind(qint32 ARepTp)
{
    // ZRunReport does nothing for any type outside 8 to 28.
    return ARepTp >= 8 && ARepTp <= 28;
}

} // namespace

TfrmAB::TfrmAB(IAppServer *AServer, const TZID_QT_ListSources &ASources, QWidget *parent)
    : TfrmTZAB(ASources, parent), FServer(AServer)
{
    ZShowReport = [](qint32 ARepTp, ZRepIntf::TZRepObject *AZRep, ZRepIntf::TZRep_F35 *AZRep_F35,
                     ZRepIntf::TZRep_SuppInfo_SysInfo *ASuppInfo) {
        ShowModal_RepDLL(ARepTp, AZRep, AZRep_F35, ASuppInfo);
    };
    // Both the tree and its viewport get the filter, because in a Qt scroll area mouse events
    // arrive at the viewport while key events arrive at the widget.
    ZVocAB->installEventFilter(this);
    ZVocAB->viewport()->installEventFilter(this);
}

// The first two nodes go back to their own criteria and the territory
// vocabulary is left empty for the next user of it.
TfrmAB::~TfrmAB()
{
    if (FRowTp == 2)
        ZChangeData();
    Tree().Clear();
    FZID_QT_List.reset();
    FZAB.reset();
    // The territory vocabulary is optional in the sources; when it is present, it is emptied.
    if (FSources.ZVocTerr)
        FSources.ZVocTerr->Clear();
}

void TfrmAB::ZInitParams()
{
    FZAB_Params_All.clear();
    for (const QByteArray &id : ParamIds)
        FZAB_Params_All.insert(ParamCode(id));
}

void TfrmAB::Load(TZMode AMode, TZRepInfo_AB *AZRepInfo_AB, qint32 AHelpContext, TZCheckedVocTree *AZVocMainAB)
{
    // The working tree shares its items with the main tree: a previous
    // report by localisation gives the two first items back first.
    if (FRowTp == 2)
        ZChangeData();
    TfrmTZAB::Load(AMode, AZRepInfo_AB, AHelpContext, AZVocMainAB);
    ZInitParams();
    // The state is reset after the base Load, so every load starts with rows by territory.
    FRowTp = 1;
    // Setting FZVocLocTp to 0 first keeps ZSetVocLocTp(3) from returning early when the type was
    // already 3.
    FZVocLocTp = 0;
    ZSetVocLocTp(3);
    FZIsSysPopData = false;
    FIsRowTp_Terr_OnlyRegion = false;

    FZAB_No_Params.clear();
    for (const QByteArray &id : NoParamIds(FRepTp))
        FZAB_No_Params.insert(ParamCode(id));
    // Types 23 and up count over several years, and lower types up to a date.
    FZPeriodTp = FRepTp >= 23 ? ptSeveralYears : ptSDate;
    FZID_QT_List->Load_ZID_QT_Period(FZPeriodTp);

    TZID_QT_List &list = *FZID_QT_List;
    const std::pair<const char *, TZID_QT *> bindings[] = {
        {"A.1", list.ZID_QT_ZVocabulary_Terr()}, {"B.1", list.ZID_QT_ZVocLoc()},
        {"C.1", list.ZID_QT_Period()},           {"C.2", list.ZID_QT_ZSVoc_Age()},
        {"C.3", list.ZID_QT_ZSVoc_Sex1()},       {"C.4", list.ZID_QT_ZSVoc_AreaTp1()},
        {"C.5", list.ZID_QT_ZSVoc_Stage1()},     {"C.6", list.ZID_QT_CalcSDate()},
    };
    // Each parameter id in ParamIds is attached to its criterion in the tree.
    for (const auto &[id, criterion] : bindings)
        FZAB->AddItem(id, criterion);

    ZLoadData();
    // Types 25 and 28 fix the rows at type 2, and FIsRowTp_Terr_OnlyRegion keeps the row combo
    // disabled in ZEnableParams.
    if (FRepTp == 25 || FRepTp == 28) {
        FIsRowTp_Terr_OnlyRegion = true;
        ZSetRowTp(2);
        ZComboBox_RowTp->ZSetIndexFromCD(2);
        // Territory uses its default mode when rows run by localisation, and localisation uses its
        // default mode when rows run by territory; ZLoadData applies the same rule.
        list.ZID_QT_ZVocabulary_Terr()->SetZIsDefaultZVocMode(FRowTp == 2);
        list.Load_VocLoc_ZIsDefaultZVocMode(FRowTp == 1);
    }
    ZEnableParams(true);
}

void TfrmAB::ZLoadData()
{
    TfrmTZAB::ZLoadData();
    ZComboBox_RowTp->ZSetIndexFromCD(FRowTp);
    FZID_QT_List->ZID_QT_ZVocabulary_Terr()->SetZIsDefaultZVocMode(FRowTp == 2);
    FZID_QT_List->Load_VocLoc_ZIsDefaultZVocMode(FRowTp == 1);
    ZComboBox_VocLoc->ZSetIndexFromCD(FZVocLocTp);
}

void TfrmAB::RefreshTree()
{
    FZAB->ReloadText(false, nullptr);
    ZVocAB->FullRefresh();
    ZVocAB->expandAll();
}

void TfrmAB::ZLoadNoParams()
{
    FNoParams.clear();
    // Only the C parameters can be hidden; A.1 and B.1 are always shown.
    for (const char *id : {"C.1", "C.2", "C.3", "C.4", "C.5", "C.6"})
        if (FZAB_No_Params.contains(ParamCode(id)))
            FNoParams << ParamCode(id);
    FZAB->LoadItems(FNoParams);
    ZVocAB->FullRefresh();
    ZVocAB->expandAll();
}

void TfrmAB::ZFindParamNodes()
{
    // Nodes are found by their caption converted to ANSI. A caption that is not found leaves its
    // pointer null, and CheckNode then lets that node pass.
    const auto find = [this](const QString &AText) { return Tree().FindNodeText(AnsiFromUnicode(AText)); };
    FNode_A_1 = find(TextTerr);
    FNode_B_1 = find(TextLoc);
    FNode_Period = find(QStringLiteral("Период"));
    FNode_Age = find(QStringLiteral("Возраст"));
    FNode_Sex = find(QStringLiteral("Пол"));
    FNode_AreaTp = find(QStringLiteral("Житель"));
    FNode_Stage = find(QStringLiteral("Стадия"));
    FNode_CalcSDate = find(QStringLiteral("Расчет на дату"));
}

void TfrmAB::ZEnableParams(bool AFlag)
{
    TfrmTZAB::ZEnableParams(AFlag);
    ZComboBox_RowTp->setEnabled(AFlag && !FIsRowTp_Terr_OnlyRegion);
}

void TfrmAB::ZChangeData()
{
    // Swaps the criteria of the first two nodes; a second call restores them.
    Tree().ChangeData(FNode_A_1, FNode_B_1, false);
}

void TfrmAB::ZSetRowTp(qint32 ARowTp)
{
    FRowTp = ARowTp;
    TZID_QT_List &list = *FZID_QT_List;
    if (FRowTp == 1) {
        if (TZID_QT_TZVocabulary_F7 *loc = list.ZID_QT_ZVocLoc())
            loc->ClearSelectedChildren();
    } else if (FRowTp == 2) {
        list.ZID_QT_ZVocabulary_Terr()->ClearSelectedChildren();
    }
    // first is the criterion the first node must hold for the new row type. The swap happens only
    // when the node holds the other one, so repeating the same row type never swaps back.
    TZID_QT *first = FRowTp == 2 ? static_cast<TZID_QT *>(list.ZID_QT_ZVocLoc())
                                 : static_cast<TZID_QT *>(list.ZID_QT_ZVocabulary_Terr());
    if (FNode_A_1 && TZCustomTmp::Criterion(FNode_A_1) != first)
        ZChangeData();
    RefreshTree();
}

void TfrmAB::ZSetVocLocTp(qint32 AVocLocTp)
{
    if (AVocLocTp == FZVocLocTp)
        return;
    FZVocLocTp = AVocLocTp;
    TZID_QT_List &list = *FZID_QT_List;
    // The old localisation criterion is cleared and its node's check is handled before the type
    // changes; afterwards the new criterion is attached to the localisation node.
    if (TZID_QT_TZVocabulary_F7 *old = list.ZID_QT_ZVocLoc()) {
        old->ClearChecked();
        TZVocNode *node = Tree().FindNodeText(AnsiFromUnicode(TextLoc));
        if (node && Tree().CheckedOfNode(node))
            Tree().CheckNode(node);
        ZVocAB->FullRefresh();
    }
    list.SetZVocLocTp(AVocLocTp);
    if (TZID_QT_TZVocabulary_F7 *loc = list.ZID_QT_ZVocLoc())
        FZAB->AddItem_FindNodeText(TextLoc, loc);
    FZAB->ReloadText(false, nullptr);
}

void TfrmAB::ZSetIsSysPopData(bool AFlag)
{
    if (AFlag == FZIsSysPopData)
        return;
    FZIsSysPopData = AFlag;
    // Turning the flag off leaves the territory selection as it is.
    if (!AFlag)
        return;
    TZID_QT_TZVocabulary_Terr *terr = FZID_QT_List->ZID_QT_ZVocabulary_Terr();
    terr->ClearChecked();
    // Turning it on sets the territory to the single code 0, which ZActivateSelected then refuses
    // to change, and makes sure the node is checked.
    terr->LoadFromCodes({0});
    TZVocNode *node = Tree().FindNodeText(AnsiFromUnicode(TextTerr));
    if (node && !Tree().CheckedOfNode(node))
        Tree().CheckNode(node);
    RefreshTree();
}

void TfrmAB::ZClearParams()
{
    FZID_QT_List->Clear();
    Tree().ClearChecked();
    RefreshTree();
}

bool TfrmAB::CheckNode(TZVocNode *ANode)
{
    if (!ANode)
        return true;
    const TZID_QT *criterion = TZCustomTmp::Criterion(ANode);
    // A node without a criterion, or one whose data passes its check, is accepted; a failure
    // selects the node and focuses the tree.
    if (!criterion || ZShowResult(criterion->CheckData(ANode->Data()->ID, *ZVocAB)))
        return true;
    ZVocAB->Voc().SetSelected(ANode);
    ZEnableAndFocus(ZVocAB);
    return false;
}

bool TfrmAB::ZValidate()
{
    if (!TfrmTZAB::ZValidate())
        return false;
    // The first node holds the rows' criterion, the second the other one.
    if (!CheckNode(FNode_A_1) || !CheckNode(FNode_B_1) || !CheckNode(FNode_Period))
        return false;
    // Types 23 and 26 also need the sex node to pass.
    return !(FRepTp == 23 || FRepTp == 26) || CheckNode(FNode_Sex);
}

void TfrmAB::ZRunReport()
{
    if (IsReportKind(FRepTp))
        TfrmTZAB::ZRunReport();
}

QVariantList TfrmAB::CalcArgs() const
{
    const TZID_QT_List &list = *FZID_QT_List;
    // The localisation type and the population-data flag travel to the server together as one
    // two-element list.
    const QVariant options = QVariantList{list.ZVocLocTp(), FZIsSysPopData ? 1 : 0};
    // The order of this list is the server's argument order. The third element is the last column
    // plus its offset, and the age criterion alone sends its all-as-null form.
    return {FRepTp,
            FRowTp,
            FZRepInfo_AB->LastCol() + FZRepInfo_AB->ColOffset(),
            ZRegionCD,
            list.ZID_QT_ZVocabulary_Terr()->GetDataAsOleVariant(),
            list.ZID_QT_ZVocLoc() ? list.ZID_QT_ZVocLoc()->GetDataAsOleVariant() : QVariant(),
            list.ZID_QT_Period()->GetDataAsOleVariant(),
            list.ZID_QT_ZSVoc_Sex1()->GetDataAsOleVariant(),
            list.ZID_QT_ZSVoc_Age()->GetDataAsOleVariant_AllAsNull(),
            list.ZID_QT_ZSVoc_AreaTp1()->GetDataAsOleVariant(),
            list.ZID_QT_ZSVoc_Stage1()->GetDataAsOleVariant(),
            list.ZID_QT_CalcSDate()->GetDataAsOleVariant(),
            options};
}

void TfrmAB::ZCalc()
{
    // The wait cursor lasts until the function returns, so it covers both the calculation and the
    // display.
    const TZWaitCursor wait;
    const TZValueResult<QVariant> counted = TZABCalc(FServer).Calc(CalcArgs());
    if (!ZShowResult(counted))
        return;
    // The holder and the report are both local and the report keeps a pointer to the holder, so
    // the report must not be kept after ZShowReport returns.
    TZAB_Inall_ holder;
    holder.Inall_RTmp = counted.Value();
    TZID_QT_TZVocabulary_F7 *loc = FZID_QT_List->ZID_QT_ZVocLoc();
    TZRep_AB report(FZRepInfo_AB, &holder, FZVocLocTp, loc ? loc->Voc() : nullptr);
    Panel_WaitInfo->clear();
    ZShowReport(FRepTp, &report, nullptr, nullptr);
}

bool TfrmAB::ZActivateSelected()
{
    // Outside choice mode, activation is accepted and does nothing.
    if (Mode() != mdCHOICE)
        return true;
    TZVocNode *node = Tree().Selected();
    if (!node)
        return false;
    // While system population data is used, the territory stays fixed; returning true marks the
    // activation as handled.
    if (FZIsSysPopData && node->Data()->Text == AnsiFromUnicode(TextTerr)) {
        ZShowInfo(QStringLiteral("Значение \"весь регион\" изменить нельзя,\r\nтак как стоит отметка в графе\r\n"
                                 "\"Использовать системный справочник \"Население\""));
        return true;
    }
    TZID_QT *criterion = TZCustomTmp::Criterion(node);
    if (!criterion)
        return false;
    // The node's check is changed only when the dialog is confirmed and the criterion has switched
    // between empty and filled, so the check follows whether the criterion holds data.
    const bool wasEmpty = criterion->IsEmpty();
    if (criterion->DoActivate(false, true) == mrOk && criterion->IsEmpty() != wasEmpty)
        Tree().CheckNode(node);
    return true;
}

bool TfrmAB::eventFilter(QObject *watched, QEvent *event)
{
    // Activations in the tree go to ZActivateSelected; every other event goes to the base filter.
    if (ZVocAB->HandleActivation(watched, event, [this] { return ZActivateSelected(); }))
        return true;
    return TfrmTZAB::eventFilter(watched, event);
}
