/*
 * Builds a session's query-list machinery in three ordered steps and hooks it into the client.
 * LoadCatalogue builds the query template over the main query tree and the template editor's copy,
 * then the pathomorphology lists, the doctors' vocabulary and the loader. BindForm creates the
 * query-list form, its callback targets and the analytic-table runner over it. BindServices
 * installs the template-editor hook and the patient services' query functions. Each step uses what
 * the previous one built. The destructor clears the hooks first and then frees the parts in an
 * order that keeps the form's children from being deleted twice.
 */
#include "programs/client/ZQueryLists.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZCustomVocHT.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZEditModes.h"
#include "foundation/ZWinUtils.h"
#include "olap/OLAP_FS.h"
#include "olap/ZOLAP_Const.h"
#include "olap/ZOLAP_Layouts.h"
#include "olap/ZRunOLAP.h"
#include "patient_card/RU.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZRefUsers.h"
#include "patient_card/ZPatientsServices.h"
#include "patient_card/ZSickIDs.h"
#include "patient_card/ZSuppSVoc.h"
#include "patient_card/_DM_RU_FB.h"
#include "platform/core/AnsiText.h"
#include "programs/client/ZPrepReports.h"
#include "queries_reports/ID_QT.h"
#include "queries_reports/QLT.h"
#include "queries_reports/QT_Formulas.h"
#include "queries_reports/QT_Load.h"
#include "queries_reports/TZQueryTmp.h"
#include "queries_reports/ZQLoader.h"
#include "session/TZSession.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include <QApplication>

namespace {

// The query template references: query lists, query tests.
// The pathomorphology lists the catalogue counts from 1.
constexpr int IGXVocCount = 4;

// The session's reference read from a provider; null for none.
TZRefUser *RefUserOfProvider(const TZRefUsers &ARefUsers, const QString &AProvider)
{
    // Compares the catalogue's provider names case-insensitively and takes the first match; the
    // result is still null when the registry holds no reference for that number.
    for (const TZRefUserEntry &entry : ZRefUserCatalogue())
        if (entry.ProviderName.compare(AProvider, Qt::CaseInsensitive) == 0)
            return ARefUsers.RefUser(ZRefUserIDOf(entry.Number));
    return nullptr;
}

// A modal form shown with the window that opened it hidden.
int ShowOverActive(QDialog *AForm)
{
    // When another window is active, that window is hidden while the form runs; with none, or when
    // the form itself is active, it runs as a plain modal dialog.
    QWidget *active = QApplication::activeWindow();
    return active && active != AForm ? ZShowModalHidingParent(active, AForm) : AForm->exec();
}

TZRefUserExtWithData *Templates(const TZRefUsers &ARefUsers, quint8 AGroup)
{
    // Group 2 selects the query test templates and any other group the query list templates; the
    // cast gives null for a reference that is not of the extended kind.
    return dynamic_cast<TZRefUserExtWithData *>(
        ARefUsers.RefUser(AGroup == 2 ? TZRefUserID::QueryTestTemplates : TZRefUserID::QueryListTemplates));
}

} // namespace

// The parts are copied, so C keeps the pointers after the caller's struct is gone.
TZQueryLists::TZQueryLists(TZSession &ASession, const TZRefUsers &ARefUsers, TZPatientsServices &AServices,
                           const TZQueryListParts &AParts)
    : FSession(ASession), FRefUsers(ARefUsers), FServices(AServices), C(AParts)
{
    // The order matters: BindForm needs FQueryTmp, and BindServices needs FForm.
    LoadCatalogue();
    BindForm();
    BindServices();
}

TZQueryLists::~TZQueryLists()
{
    // The hooks go first, so nothing outside can call into this object while its parts are being
    // freed.
    ZSetTemplateEditor({});
    FServices.QueryList = nullptr;
    FServices.QueryTemplates = nullptr;
    // The template editor may be absent; when present, it is detached from the template before the
    // template is freed.
    if (C.QLT)
        C.QLT->SetQueryTmp(nullptr);
    // The field-choice windows are the query-list form's children: their
    // owner goes first, or the form's end deletes them twice.
    FTables.reset();
    FForm.reset();
    // The loader is cleared only after the form and the runner that use its results are gone.
    FLoader->Clear();
}

void TZQueryLists::LoadCatalogue()
{
    // VocTree raises for a missing tree, so construction stops here without it.
    TZCheckedVocTree &main = C.VocTree("ZVocMainQLT");
    TZCheckedVocTree &copy = C.QLT->ZVocQLT->Voc();
    // The special nodes are loaded into both the main tree and the copy before the template is
    // built over them.
    Load_SpecialNodes_ZDoc(main, copy);
    Load_SpecialNodes_RPG(main, copy);
    FQueryTmp = std::make_unique<TZQueryTmp>(&main, &copy, C.QLT->RichEdit_QLT, nullptr, 13);
    C.QLT->SetQueryTmp(FQueryTmp.get());

    // The card's built-in pathomorphology lists: examination type, material,
    // sampling site and biological type, counted from 1 as the catalogue names them.
    for (int i = 1; i <= IGXVocCount; ++i) {
        // Voc number i goes to FIGXVocs[i - 1], which the IGXVoc lookup below relies on.
        auto voc = std::make_unique<TZSVoc>(true, siDash, true, zstText, true);
        voc->LoadFromArrOfVocItemDataAsRec(ZSuppListRecords(TZSuppList(i)));
        voc->LoadItems(tvNone);
        FIGXVocs.push_back(std::move(voc));
    }
    // Stays empty when the registry has no treating-doctors reference.
    FZVocObsDoc = std::make_unique<TZVoc_RU_ZRef>();
    if (const TZRefUser *doctors = FRefUsers.RefUser(TZRefUserID::TreatingDoctors))
        doctors->LoadToZVoc(*FZVocObsDoc, tvNone);

    TZQLoaderSources sources;
    sources.FormVoc = C.FormVoc;
    sources.FormVocSupp = C.FormVocSupp;
    sources.FormID_QT = C.ID_QT;
    sources.ZVocSTVoc = &C.VocTree("ZVocSTVoc");
    // Looked up in the session on each call, not copied now.
    sources.SVoc = [this](const QByteArray &id) { return FSession.SVoc(id); };
    sources.RefUser = [this](const QString &provider) -> TZSVoc * { return RefUserOfProvider(FRefUsers, provider); };
    // Numbers outside 1..4 give null; for example, number 4 gives FIGXVocs[3] and number 0 gives
    // null.
    sources.IGXVoc = [this](int number) {
        return number >= 1 && number <= IGXVocCount ? FIGXVocs[size_t(number - 1)].get() : nullptr;
    };
    // The name is converted to Latin-1 for the char-based lookup, which raises for an unknown
    // tree.
    sources.Tree = [this](const QString &name) { return &C.VocTree(name.toLatin1().constData()); };
    sources.ZVocObsDoc = FZVocObsDoc.get();
    // False when the session has no system data.
    sources.IsExtCD = FSession.SysInfo && FSession.SysInfo->IsExtCD();
    FLoader = std::make_unique<TZQLoader>();
    // Runs only after every source is set, because the loader reads them while it loads.
    FLoader->Load(FQueryTmp.get(), sources);
}

void TZQueryLists::BindForm()
{
    // Parented to the main form but flagged as a separate top-level window.
    FForm = std::make_unique<TfrmQT_Load>(FSession, *FQueryTmp, C.QLT, C.MainForm);
    FForm->setWindowFlag(Qt::Window);
    FForm->Targets.Templates = [this](quint8 AGroup) { return Templates(FRefUsers, AGroup); };
    FForm->Targets.Formulas = [this](quint8 AKind) { ShowFormulas(AKind); };
    FForm->Targets.RepPrep = [this](quint8 AKind, const QString &ATitle, const QString &AJoinWhere1,
                                    const QString &AJoinWhere2, const TZPrepProgress &AProgress) {
        // Kind qtRepPrep1 runs report 29; any other kind runs report 30.
        return ZRunPrepReport(FSession, AKind == qtRepPrep1 ? 29 : 30, ATitle, {AJoinWhere1, AJoinWhere2},
                              C.VocTree("ZVocPrep"), C.VocTree("ZVocSick"), AProgress);
    };
    // Clears the cached IDs of the five trees the query items read.
    FForm->Targets.ResetValidators = [this] {
        QList<TZVocTree *> vocs;
        for (const char *name : {"ZVocSick", "ZVocMorph", "ZVocOper", "ZVocComp", "ZVocPrep"})
            vocs.append(&C.VocTree(name));
        ZClearSickIDs(vocs);
    };
    // Created after the form because it works on the form and binds into its targets.
    FTables = std::make_unique<TZOLAP_Run>(FSession, FServices, FForm.get(), C.dmOLAP, C.ItemEditor,
                                           ZCrossTableTemplates(FRefUsers));
    FTables->Bind(FForm->Targets);
    FForm->Targets.MeasureText = [this](quint8 AKind) {
        // Empty when the runner has no field choice for that kind.
        const TfrmOLAP_FS *choice = FTables->FieldChoice(AKind);
        return choice ? ZGet_RateTpCaption(choice->ZRateTp()) : QString();
    };
    FTables->ShowTemplates = [this](TfrmOLAP_FS &AForm) { ShowFieldTemplates(AForm); };
    // Set only when a reference data module was given.
    if (T_dmRU *dm = C.dmRU)
        FTables->RegisterChoiceWindow = [dm](IZFieldChoiceWindow *AWindow) { dm->SetFieldChoiceWindow(AWindow); };
}

void TZQueryLists::ShowFieldTemplates(TfrmOLAP_FS &AForm)
{
    // The list's callbacks hold the choice by reference; this is safe only because the modal list
    // closes before this method returns.
    TZOLAP_FieldChoice &choice = AForm.Choice();
    TfrmQT_Formulas list(FForm.get(), C.ItemEditor, &AForm);
    list.FieldTemplates.HasCurrent = [&choice](quint8) { return choice.IsChoice(); };
    list.FieldTemplates.CurrentName = [&choice](quint8) { return choice.ZTmp_CheckedObjectName(); };
    list.FieldTemplates.DataVL = [&choice](quint8) { return choice.Get_Selection_As_String(); };
    // Always reports success once the row is loaded into the field choice.
    list.FieldTemplates.LoadRow = [&choice](quint8, const QByteArray &ADataVL, const QString &AName, qint32 ACD) {
        choice.Load_FS(ADataVL, AName, ACD);
        return true;
    };
    list.Load(mdEDIT, qfFieldList,
              dynamic_cast<TZRefUserExtWithData *>(FRefUsers.RefUser(TZRefUserID::FieldListTemplates)));
    list.ShowModal();
}

void TZQueryLists::ShowFormulas(quint8 AKind)
{
    // Only the query lists and the analytic tables keep formulas.
    const bool kept = AKind == qtQueryList || AKind == qtOLAP || AKind == qtQueryListExt;
    // The query-list form is passed both as the parent and as the third argument.
    TfrmQT_Formulas list(FForm.get(), C.ItemEditor, FForm.get());
    // Kinds other than the three listed open the list with no stored formulas.
    list.Load(mdEDIT, AKind,
              kept ? dynamic_cast<TZRefUserExtWithData *>(FRefUsers.RefUser(TZRefUserID::FormulaTemplates)) : nullptr);
    list.ShowModal();
}

void TZQueryLists::BindServices()
{
    TfrmQLT *editor = C.QLT;
    // Holds the raw editor pointer; the destructor clears this hook.
    ZSetTemplateEditor([editor](TZMode AMode, TZRefUser &ARef) {
        editor->Load(AMode, dynamic_cast<TZRefUserExtWithData *>(&ARef), 0, nullptr);
        return ShowOverActive(editor);
    });
    // The service's qint32 type is narrowed to the form's quint8 kind.
    FServices.QueryList = [this](qint32 AType, TZWorkingList *AWL, QString &ATitle, bool &AIsLoaded) {
        return ShowQueryList(quint8(AType), AWL, ATitle, AIsLoaded);
    };
    FServices.QueryTemplates = [this](const QString &AProvider) {
        return EditTemplates(AProvider, QApplication::activeWindow());
    };
}

bool TZQueryLists::ShowQueryList(quint8 AKind, TZWorkingList *AWL, QString &ATitle, bool &AIsLoaded)
{
    // The working list is offered only while the form is shown and reset afterwards, so the form
    // keeps no pointer to a list that may be gone.
    FForm->Targets.WorkingList = [AWL] { return AWL; };
    FForm->Load_QT_Type(AKind);
    // Only mrOk counts as confirmation; title and loaded flag are reported whatever the outcome.
    const bool ok = ShowOverActive(FForm.get()) == mrOk;
    FForm->Targets.WorkingList = nullptr;
    ATitle = FForm->QueryTitle();
    AIsLoaded = FForm->ZIsResult();
    return ok;
}

void TZQueryLists::ShowQueryForm(quint8 AKind)
{
    FForm->Load_QT_Type(AKind);
    ShowOverActive(FForm.get());
}

// False when the provider is unknown or the session has no user; otherwise it reports whether the
// reference was modified during the edit.
bool TZQueryLists::EditTemplates(const QString &AProvider, QWidget *AParent)
{
    TZRefUser *ref = RefUserOfProvider(FRefUsers, AProvider);
    if (!ref || !FSession.UserInfo)
        return false;
    FRefUsers.Show(FSession, *ref, FSession.UserInfo->GetModeRU(), AParent);
    return ref->Modified;
}
