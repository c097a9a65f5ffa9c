/*
 * Opens the report-choice dialog for three uses: a report, the patients of one cell of a form, and
 * the patients not seen in the year. Each use builds a TRepGroup, which loads the district and
 * organisation vocabularies from server providers, creates the dialog over them and fills the
 * territory list and the session's report codes. A TZRepInfo then carries the parameters into the
 * dialog. The two patient uses point the dialog's cell target at a working list and return the
 * query title when a list was loaded.
 */
#include "queries_reports/ZShowRep_Cho.h"
#include "codec/TZRc6RApi.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZSVoc.h"
#include "foundation/ZEncryptComp.h"
#include "foundation/ZListDialog.h"
#include "patient_card/ZWorkingList.h"
#include "queries_reports/Rep_Cho.h"
#include "queries_reports/Rep_Cho_FI.h"
#include "queries_reports/Rtmp.h"
#include "queries_reports/ZRepInfo.h"
#include "session/TZSession.h"
#include "session/ZDataProc.h"
#include "session/ZSysInfo.h"
#include "session/ZVocServer.h"
#include <QDialog>
#include <QListWidget>

namespace {

// The rows of a reference provider.
void OpenProvider(TZSession &ASession, TZClientDataSet &ACds, const QString &AProvider)
{
    ACds.Load_ZEncrypt(&ASession.Cipher, ASession.IsDataEncryption);
    ZBindProvider(&ACds, ASession.AppServer, AProvider);
    ACds.Open();
}

// The rows of a reference provider: code and name.
void LoadProviderItems(TZSession &ASession, const QString &AProvider, const QString &ACodeField,
                       const QString &ATextField, const std::function<void(qint32, const QString &)> &AAdd)
{
    // Each row's code and text go to AAdd in the dataset's order.
    TZClientDataSet cds;
    OpenProvider(ASession, cds, AProvider);
    for (cds.First(); !cds.Eof(); cds.Next())
        AAdd(cds.FieldByName(ACodeField)->AsInteger(), cds.FieldByName(ATextField)->AsString());
}

} // namespace

void ZLoadRepCodes(TZSession &ASession, TZRepCodes &ACodes, TZComboBox &ATerr)
{
    // The territory vocabulary is used when it has items; otherwise two fixed choices with codes 1
    // and 2 are added.
    const TZSVoc *terr = ASession.SVoc("13/2");
    if (terr && terr->Count() > 0) {
        terr->LoadItemsToComboBoxs({&ATerr});
    } else {
        ATerr.AddItem(QStringLiteral("регион"), 1);
        ATerr.AddItem(QStringLiteral("отдельные районы"), 2);
    }
    // Codes are found by how the caption ends, so "весь регион" also counts. Only a code still
    // below 0 is set, so codes kept from an earlier call stay; with the fixed choices,
    // TerrCd_Region becomes 1 and TerrCd_Areas 2.
    for (int i = 0; i < ATerr.count(); ++i) {
        const QString text = ATerr.itemText(i);
        const qint32 code = ATerr.itemData(i).toInt();
        if (ACodes.TerrCd_Region < 0 && text.endsWith(QStringLiteral("регион")))
            ACodes.TerrCd_Region = code;
        if (ACodes.TerrCd_Areas < 0 && text.endsWith(QStringLiteral("отдельные районы")))
            ACodes.TerrCd_Areas = code;
    }
    // Template kinds are read once per session; for a repeated name the hash keeps the last code
    // read.
    if (ACodes.RTmpCd_Kinds.isEmpty())
        LoadProviderItems(ASession, QStringLiteral("Provider_RTmps"), QStringLiteral("CD"), QStringLiteral("Name"),
                          [&](qint32 ACode, const QString &AText) { ACodes.RTmpCd_Kinds.insert(AText, ACode); });
}

// Loaded as a whole, so that the codes of a choice find their items, and
// with the items' identifiers, which the lists' titles name.
void ZLoadRepVoc(TZSession &ASession, TZCheckedVocTree &AVoc, const QString &AProvider)
{
    TZClientDataSet cds;
    OpenProvider(ASession, cds, AProvider);
    QList<TZVocTree::TRootItem> items;
    for (cds.First(); !cds.Eof(); cds.Next())
        items.append({cds.FieldByName(QStringLiteral("Name"))->AsString(),
                      quint16(cds.FieldByName(QStringLiteral("CD"))->AsInteger()),
                      cds.FieldByName(QStringLiteral("ID"))->AsString()});
    AVoc.LoadFromItems(items);
}

namespace {

struct TRepGroup
{
    // Areas and ObsOrgs are declared before Form, so the dialog, which holds their addresses, is
    // destroyed before them.
    TZCheckedVocTree Areas;
    TZCheckedVocTree ObsOrgs;
    std::unique_ptr<TfrmRep_Cho> Form;

    TRepGroup(TZSession &ASession, TZRepCodes &ACodes)
    {
        ZLoadRepVoc(ASession, Areas, QStringLiteral("Provider_Area"));
        ZLoadRepVoc(ASession, ObsOrgs, QStringLiteral("Provider_ObsOrg"));
        const TZSysInfo *sys = ASession.SysInfo;
        // Without system data the dialog gets empty organisation name, address and OKPO code.
        Form = std::make_unique<TfrmRep_Cho>(
            ASession, ACodes, &Areas, &ObsOrgs, sys ? sys->F7_2016_OrgName() : QString(),
            sys ? sys->F7_2016_Address() : QString(), sys ? sys->F7_2016_KodOKPO() : QString());
        Form->ZChooseVoc = ZChooseVocItems;
        // Runs after the dialog exists, because it fills the dialog's territory combo box.
        ZLoadRepCodes(ASession, ACodes, *Form->ZComboBox_Terr);
    }
};

} // namespace

bool ZChooseVocItems(TZCheckedVocTree &AVoc, const QString &ACaption)
{
    QDialog dialog;
    dialog.setWindowTitle(ACaption);
    // The dialog owns the list through its parent.
    auto *list = new QListWidget(&dialog);
    const QList<TZVocNode *> nodes = AVoc.Nodes();
    for (const TZVocNode *node : nodes) {
        auto *item = new QListWidgetItem(node->Caption(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(AVoc.CheckedOfNode(node) ? Qt::Checked : Qt::Unchecked);
    }
    // Cancelling leaves the vocabulary's checks as they were.
    if (!ZExecListDialog(dialog, list))
        return false;
    // Rows match nodes by index because both were filled in the same order; on OK the checks are
    // rebuilt in node order.
    AVoc.ClearChecked();
    for (int i = 0; i < nodes.size(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            AVoc.AddCodeToCheckedObjects(nodes[i]->Data()->CD);
    return true;
}

void ZShowRep_Cho(TZSession &ASession, TZRepCodes &ACodes, qint32 ARepTp)
{
    TRepGroup group(ASession, ACodes);
    // templates is declared before repInfo, so repInfo is destroyed first and can still clear the
    // template it loaded.
    TfrmRTmp templates(std::bind_front(ZLoadRTmpData, std::cref(ASession)));
    // Only this use passes the kind callback and template list; the patient uses pass neither, so
    // they never load templates.
    TZRepInfo repInfo(ACodes, ASession.MedStat_TerrCdAsStr, ASession.SysInfo, ASession.SVocRegion, &group.Areas,
                      std::bind_front(ZGetRTmpTp, std::cref(ASession)), templates.ZRTmps());
    // Empty table, column and row texts and zero numbers: a whole report, not a cell.
    group.Form->Load(mdEDIT, ARepTp, QString(), QString(), QString(), false, false, false, 0, 0, 0, &repInfo);
    group.Form->ShowModal();
}

namespace {

// The dialog of a patient list fills the working list: with the codes the
// server answers, or with the list the server has filled itself.
void TargetWorkingList(TfrmRep_Cho &AForm, TZWorkingList *AWL)
{
    AForm.ZCellTarget.UnLoad = [AWL] { AWL->UnLoad_WL(); };
    AForm.ZCellTarget.OpenPrepared = [AWL] { return AWL->OpenPrepared(); };
    AForm.ZCellTarget.LoadCodes = [AWL](const QString &ACodes, const std::function<void(const QString &)> &AStatus) {
        return AWL->Load_WL_Codes(ACodes, AStatus);
    };
}

} // namespace

bool ZShowRep_Cho_Cell(TZSession &ASession, TZRepCodes &ACodes, qint32 ARepTp, bool AIsForm_2012, TZWorkingList *AWL,
                       QString &ATitle)
{
    TfrmRep_Cho_FI cell;
    cell.Load(ARepTp, AIsForm_2012, ARepTp == rcF7_2016_Cell);
    // A cancelled cell choice returns before any vocabulary is loaded from the server.
    if (cell.ShowModal() != mrOk)
        return false;
    TRepGroup group(ASession, ACodes);
    TZRepInfo repInfo(ACodes, ASession.MedStat_TerrCdAsStr, ASession.SysInfo, ASession.SVocRegion, &group.Areas);
    TfrmRep_Cho &form = *group.Form;
    TargetWorkingList(form, AWL);
    form.Load(mdEDIT, ARepTp, cell.FZTableNumAsStr, cell.FZColNumAsStr, cell.FZRowNumAsStr, AIsForm_2012, false, false,
              cell.FZRowNum, cell.FZColNum, cell.FZTableNum, &repInfo);
    form.ShowModal();
    // The result depends on whether the dialog loaded a list, not on how the dialog was closed.
    if (!form.ZIsListLoaded())
        return false;
    ATitle = form.FullQueryTitle();
    return true;
}

bool ZShowRep_Cho_NoObs(TZSession &ASession, TZRepCodes &ACodes, TZWorkingList *AWL, QString &ATitle)
{
    TRepGroup group(ASession, ACodes);
    TZRepInfo repInfo(ACodes, ASession.MedStat_TerrCdAsStr, ASession.SysInfo, ASession.SVocRegion, &group.Areas);
    TfrmRep_Cho &form = *group.Form;
    TargetWorkingList(form, AWL);
    // Column 3 of table 2120 of form No. 35: the patients not seen in the year.
    form.Load(mdEDIT, rcF35_Cell, QStringLiteral("2120"), QStringLiteral("3"), QString(), false, true, true, 0, 3, 2120,
              &repInfo);
    form.ShowModal();
    if (!form.ZIsListLoaded())
        return false;
    ATitle = form.FullQueryTitle();
    return true;
}
