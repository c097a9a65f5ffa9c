/*
 * Runs the analytic table and field list kinds for the query-list form. Bind hands the form
 * callbacks into this object. FieldChoice creates one field-choice form per kind on first use and
 * keeps it in FFieldChoices, so choices persist between runs. Each Run builds a fresh table or
 * list window, loads it with the filter SQL, and shows it modally only when rows were found.
 */
#include "olap/ZRunOLAP.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZWinUtils.h"
#include "olap/OLAP.h"
#include "olap/OLAP_FS.h"
#include "olap/Patients_Supp.h"
#include "olap/VPK_Params_Ext.h"
#include "olap/ZOLAP_FieldTree.h"
#include "olap/ZOLAP_Table.h"
#include "olap/_DM_OLAP.h"
#include "patient_card/ZPatientsServices.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "queries_reports/QT_Load.h"

TZOLAP_Run::TZOLAP_Run(TZSession &ASession, const TZPatientsServices &AServices, QWidget *AParent, T_dmOLAP *ADM,
                       TfrmID_RU *AItemEditor, TZRefUserExtWithData *ACrossTableTemplates)
    : FSession(ASession),
      FServices(AServices),
      FParent(AParent),
      FDM(ADM),
      FItemEditor(AItemEditor),
      FCrossTableTemplates(ACrossTableTemplates)
{}

TZOLAP_Run::~TZOLAP_Run()
{
    // Unregisters only when a table field choice was created.
    if (RegisterChoiceWindow && FFieldChoices.count(ZOLAP_QT_Table))
        RegisterChoiceWindow(nullptr);
}

void TZOLAP_Run::Bind(TZQueryListTargets &ATargets)
{
    // Every target captures this, so the form must not call them once this object is destroyed.
    ATargets.ChooseFields = [this](quint8 AKind) { ChooseFields(AKind); };
    ATargets.HasFieldChoice = [this](quint8 AKind) { return HasFields(AKind); };
    ATargets.FieldChoiceLines = [this](quint8 AKind) { return FieldLines(AKind); };
    ATargets.RunFieldQuery = [this](quint8 AKind, const QString &ASQL, const TZSelectionDates &ADates) {
        // The filter SQL reaches Run as ANSI bytes.
        return Run(AKind, AnsiFromUnicode(ASQL), ADates);
    };
}

TfrmOLAP_FS *TZOLAP_Run::FieldChoice(quint8 AKind)
{
    // Only these two kinds get a form; for any other, ChooseFields does nothing.
    if (AKind != ZOLAP_QT_Table && AKind != ZOLAP_QT_FieldList)
        return nullptr;
    std::unique_ptr<TfrmOLAP_FS> &form = FFieldChoices[AKind];
    if (!form) {
        form = std::make_unique<TfrmOLAP_FS>(AKind, ZOLAP_SessionChoiceRights(FSession), FParent);
        // ShowTemplates is read when the button fires, so a handler bound after the form exists
        // still takes effect. The captured form pointer is owned by FFieldChoices.
        form->ShowTemplates = [this, choice = form.get()] {
            if (ShowTemplates)
                ShowTemplates(*choice);
        };
        // Only the table kind's window is announced to the templates.
        if (AKind == ZOLAP_QT_Table && RegisterChoiceWindow)
            RegisterChoiceWindow(form->ChoiceWindow());
    }
    return form.get();
}

void TZOLAP_Run::ChooseFields(quint8 AKind)
{
    if (TfrmOLAP_FS *form = FieldChoice(AKind)) {
        form->Load(AKind);
        Show(form);
    }
}

bool TZOLAP_Run::HasFields(quint8 AKind) const
{
    const auto it = FFieldChoices.find(AKind);
    // False until the kind's form exists and holds a choice.
    return it != FFieldChoices.end() && it->second->Choice().IsChoice();
}

QStringList TZOLAP_Run::FieldLines(quint8 AKind) const
{
    const auto it = FFieldChoices.find(AKind);
    return it != FFieldChoices.end() ? it->second->Choice().ChosenCaptions() : QStringList();
}

TZValueResult<TZFieldQueryRun> TZOLAP_Run::Run(quint8 AKind, const QByteArray &AFilterSql,
                                               const TZSelectionDates &ADates)
{
    // HasFields implies the kind's entry exists, which the at() calls in RunTable and RunFieldList
    // rely on.
    if (!FDM || !HasFields(AKind))
        return TZResult::Refused(QStringLiteral("Аналитические таблицы не загружены"), TZNote::nkInfo);
    return AKind == ZOLAP_QT_Table ? RunTable(AFilterSql, ADates) : RunFieldList(AFilterSql);
}

TZValueResult<TZFieldQueryRun> TZOLAP_Run::RunTable(const QByteArray &AFilterSql, const TZSelectionDates &ADates)
{
    const TfrmOLAP_FS &choice = *FFieldChoices.at(ZOLAP_QT_Table);
    TfrmVPK_Params_Ext vpkParams(FParent);
    // The data module is pointed at this table's fields for the run, then closed and detached in
    // reverse order after the window returns.
    TfrmOLAP table(FDM->Get_CDS_OLAP(), FDM->Vocs(), &vpkParams, FParent);
    FDM->Load(&table.Table().Fields());
    TZOLAP_LayoutStore store;
    store.Templates = FCrossTableTemplates;
    store.ItemEditor = FItemEditor;
    const TZOLAP_FieldChoice *fields = &choice.Choice();
    // These captures point into the choice form, which FFieldChoices keeps alive beyond the table.
    store.TmpCD = [fields] { return fields->ZTmp_CD(); };
    store.TmpName = [fields] { return fields->ZTmp_CheckedObjectName(); };
    store.Compatible = [fields](const QByteArray &ADataVL) { return fields->ZCheck_Compatable_SelInfo(ADataVL); };
    store.Selection = [fields] { return fields->Get_Selection_As_String(); };
    table.SetLayoutStore(store);
    const TZValueResult<TZFieldQueryRun> run =
        ShowLoaded(table.Load(AFilterSql, choice.ChosenSet(), choice.ZRateTp(), ADates), &table);
    table.Table().Close();
    FDM->Load(nullptr);
    return run;
}

TZValueResult<TZFieldQueryRun> TZOLAP_Run::RunFieldList(const QByteArray &AFilterSql)
{
    const TfrmOLAP_FS &choice = *FFieldChoices.at(ZOLAP_QT_FieldList);
    TfrmPatients_Supp list(FSession, FDM, FParent);
    // Its rows carry no access group: the server decides on opening.
    if (const auto &print = FServices.PrintRK)
        list.PrintRK = [print](TZRK_Format &AFormat, qint32 ADBCD, qint32 ACD) { print(AFormat, {ADBCD, ACD, {}}); };
    QByteArray sql = AFilterSql;
    // Unload runs whenever the function leaves, after a failed load too.
    const auto unload = ZFinally([&list] { list.Unload(); });
    const TZValueResult<TZOLAP_Rows> loaded = list.Load(sql, choice.ZVoc_Src->Voc(), choice.ZRateTp());
    // The grid is filled only when rows were loaded; nobody selected or a failure skips it.
    if (loaded.HasValue() && loaded.Value() == TZOLAP_Rows::Loaded)
        list.Load_Grid();
    return ShowLoaded(loaded, &list);
}

// Shows the window of a load that found rows.
TZValueResult<TZFieldQueryRun> TZOLAP_Run::ShowLoaded(const TZValueResult<TZOLAP_Rows> &ALoaded, QDialog *AForm)
{
    // A failure passes through, nobody selected returns without a window, and otherwise the window
    // is shown and Shown reported.
    if (!ALoaded.HasValue())
        return ALoaded;
    if (ALoaded.Value() == TZOLAP_Rows::NobodySelected)
        return TZFieldQueryRun::NobodySelected;
    Show(AForm);
    return TZFieldQueryRun::Shown;
}

int TZOLAP_Run::Show(QDialog *AForm)
{
    // A bound ShowModal replaces the modal run with the parent hidden.
    return ShowModal ? ShowModal(AForm) : ZShowModalHidingParent(FParent, AForm);
}
