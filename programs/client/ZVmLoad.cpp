/*
 * Runs the client's start-up loading as a fixed list of named steps. Each step fills client and
 * session members that later steps read: user and system data before the references, vocabulary
 * trees before the references and small vocabularies that are built on them, small vocabularies
 * before the reference types and fixed codes, and all of these before the query lists and analytic
 * tables. ZVmLoad shows a progress window, calls an optional hook with each step's name and then
 * runs the step. Notices gathered from the small vocabularies come back on success. A session-end
 * error is handed to the global handler and gives a false result. Any other exception stops the
 * remaining steps and becomes a refused result with the loading title and the exception's message.
 */
#include "programs/client/ZVmLoad.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/TZCustomVocHT.h"
#include "foundation/TZLVocItemData.h"
#include "foundation/TZSVoc.h"
#include "foundation/TZVocabulary.h"
#include "foundation/ZEncryptComp.h"
#include "olap/ZScriptLoad.h"
#include "patient_card/ID_RU.h"
#include "patient_card/LocDB.h"
#include "patient_card/RU.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZID_.h"
#include "patient_card/Voc.h"
#include "patient_card/VocFind.h"
#include "patient_card/VocItem.h"
#include "patient_card/VocSupp.h"
#include "patient_card/ZPatientFormInfo.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZTNM.h"
#include "patient_card/ZVocTNM.h"
#include "patient_card/_DM_RU_FB.h"
#include "platform/core/AnsiText.h"
#include "programs/client/ZClient.h"
#include "programs/client/ZClientPrints.h"
#include "programs/client/ZOLAPVocsLoad.h"
#include "programs/client/ZQueryLists.h"
#include "programs/client/ZVocIDs.h"
#include "queries_reports/ID_QT.h"
#include "queries_reports/QLT.h"
#include "session/Main.h"
#include "session/TZSession.h"
#include "session/T_dmCON.h"
#include "session/ZCommProc.h"
#include "session/ZGlobExHandler.h"
#include "session/ZGlobProc.h"
#include "session/ZHelpGuide.h"
#include "session/ZLoad_Path.h"
#include "session/ZSVocs.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include "session/ZVocServer.h"
#include "session/_DM_UI_FB.h"
#include <QGuiApplication>
#include <QTimer>
#include <memory>

namespace {

// Finds the territory code of the session's region (its system data's) in
// the regions vocabulary: the session's MedStat_TerrCdAsStr, empty when the
// region has no item.
void ZLoad_MedStat_TerrCd(TZSession &ASession, const TZVocTree &AVocRegion)
{
    // With no system data, or a region code that has no node, the session's territory code becomes
    // empty.
    const TZSysInfo *sys = ASession.SysInfo;
    const TZVocNode *node = sys ? AVocRegion.GetNodeOfCd(sys->RegionCD()) : nullptr;
    ASession.MedStat_TerrCdAsStr = node ? TZID_Region::GetTerrCdAsStr(node) : QString();
}

// A tree vocabulary of the loader's table.
struct TVocRow
{
    // The client's component name of the vocabulary, also used to choose its hosting form.
    const char *Name;
    qint32 DTCD;
    qint32 CD;
    TZGetAlgId Alg;
    bool ForAll;
    // Whether the tree gets the session's get-data and save-data functions.
    bool Data;
    // The progress bar's position once this tree is loaded.
    int Progress;
};

// Loaded top to bottom. Progress values never decrease, so the bar only moves forward. The
// ZVocMainQLT row is also loaded into the template editor's own copy.
const TVocRow VocRows[] = {
    {"ZVocSick", 1, 1, gaFromEndAfterTab, true, true, 3},
    {"ZVocMorph", 1, 2, gaFromBeginBeforeSpace, true, true, 4},
    {"ZVocProf", 1, 3, gaFromBeginBeforeSpace, false, true, 5},
    {"ZVocOper", 1, 4, gaFromBeginBeforeSpace, true, true, 6},
    {"ZVocComp", 1, 5, gaFromBeginBeforeSpace, false, true, 7},
    {"ZVocPrep", 1, 6, gaFromEndAfterTab, false, true, 8},
    {"ZVocEthnic", 1, 7, gaFromBeginBeforeSpace, false, true, 9},
    {"ZVocRegion", 1, 8, gaFromBeginBeforeSpace, true, true, 10},
    {"ZVocSVoc", 1, 9, gaFromBeginBeforeSpace, false, true, 11},
    {"ZVocArea", 0, 0, gaNone, false, false, 11},
    {"ZVocSubArea", 0, 0, gaNone, false, false, 12},
    {"ZVocSTVoc", 0, 0, gaNone, false, false, 12},
    {"ZVocMainQLT", 1, 10, gaNone, true, true, 12},
    {"ZVocMainAB", 1, 11, gaNone, true, true, 12},
    {"ZVocF7", 1, 12, gaNone, true, true, 12},
    {"ZVocF7_2012", 1, 13, gaNone, true, true, 12},
    {"ZVocF7_2016", 1, 20, gaNone, true, true, 12},
    {"ZVocC00_C97", 1, 14, gaNone, true, false, 12},
    {"ZVocD00_D09", 1, 15, gaNone, true, false, 12},
    {"ZVocTerr", 0, 0, gaNone, false, false, 12},
    {"ZVocUsers", 0, 0, gaNone, false, false, 12},
    {"ZVocObsOrg", 0, 0, gaNone, false, false, 14},
    {"ZVocObsDoc", 0, 0, gaNone, false, false, 14},
};

// Small vocabularies that keep their stored order, with their sort type.
const QHash<QString, TZSortType> &UnsortedSVocs()
{
    // Any small vocabulary not listed here is sorted by text; the listed ones keep their stored
    // order (zstNone) or are sorted by ID (zstID).
    static const QHash<QString, TZSortType> unsorted = {
        {"02/09_T", zstNone}, {"02/09_N", zstNone}, {"02/09_M", zstNone}, {"06/3", zstNone},
        {"15/3", zstNone},    {"16/1", zstNone},    {"16/2", zstNone},    {"17/1", zstNone},
        {"17/2", zstNone},    {"18/2", zstNone},    {"02/10", zstID},     {"13/2", zstID},
    };
    return unsorted;
}

// The references in the loader's order: the district registries before the
// districts that show them.
using R = TZRefUserID;
// Each reference appears once. LocalDistricts and TreatingDoctors are not here; they are added
// after this loop with their own entries.
constexpr TZRefUserID RefUserOrder[] = {
    R::DistrictRegistries,    R::Districts,           R::Settlements,        R::InsuranceCompanies,
    R::ObservingInstitutions, R::MedicalInstitutions, R::Surgeons,           R::ReferringOrganisations,
    R::HospitalDepartments,   R::DrugsSupplement,     R::QueryListTemplates, R::FormulaTemplates,
    R::FieldListTemplates,    R::CrossTableTemplates, R::QueryTestTemplates, R::Laboratories,
};

// The help topic of a reference's window: the guide's section on it.
qint32 RefHelpTopic(TZRefUserID id)
{
    // A reference without an entry gets the guide's main topic.
    static const QHash<TZRefUserID, qint32> topics = {
        {R::InsuranceCompanies, htPolicyCompanies},
        {R::DistrictRegistries, htLocDB},
        {R::Districts, htAreas},
        {R::LocalDistricts, htAreas},
        {R::Settlements, htSubAreas},
        {R::ObservingInstitutions, htObservers},
        {R::MedicalInstitutions, htMedOrgs},
        {R::Surgeons, htSurgeons},
        {R::ReferringOrganisations, htSendOrgs},
        {R::HospitalDepartments, htSections},
        {R::DrugsSupplement, htPrepSupp},
        {R::QueryListTemplates, htQueryTemplates},
        {R::QueryTestTemplates, htQueryTemplates},
        {R::FormulaTemplates, htQueryTemplates},
        {R::Laboratories, htLaboratories},
        {R::TreatingDoctors, htTreatingDoctors},
    };
    return topics.value(id, htMain);
}

// The user part of the drug vocabulary: the supplementary drugs of the
// three drug kinds of "15/4" (the tags of the reference's items) under the
// nodes "Э", "Ю" and "Я". A drug coded below the user part could not be told
// from the vocabulary's own drugs: it is left out.
void ZLoadOutFromZExtRU_Prep(const TZRefUsers &ARefUsers, TZVocabulary &AZVocPrep)
{
    // Without the drugs reference, or with a vocabulary whose descriptor is not a drug descriptor,
    // the user part is left unloaded and nothing is reported.
    TZCheckedVocTree &voc = AZVocPrep.Voc();
    const TZRefUser *drugs = ARefUsers.RefUser(TZRefUserID::DrugsSupplement);
    const auto *zid = dynamic_cast<const TZID_Prep *>(voc.ZID());
    if (!drugs || !zid)
        return;
    QList<TZVocOutRow> rows;
    for (int i = 0; i < drugs->ItemCount(); ++i) {
        const TZLVocItemData *item = drugs->Item(i);
        const TZLVocRefCBItemInfo *info = ZRefCBInfo(item);
        // Items without reference info and items coded below the vocabulary's start code for the
        // user part are skipped.
        if (!info || item->CD < voc.ZStartOutCD())
            continue;
        rows.append({item->CD, item->Text, item->ID, info->Tag(), item});
    }
    const TZID_Prep::TCodes &kinds = zid->Codes;
    // The three kinds pair with the three node names by position: the chemotherapy kind with the
    // first name, the hormone kind with the second and the drug-therapy kind with the third.
    voc.LoadOutFromRows(rows, {kinds.PrepChem, kinds.PrepHorm, kinds.PrepDrugTherapy},
                        {AnsiFromUnicode(QStringLiteral("Э")), AnsiFromUnicode(QStringLiteral("Ю")),
                         AnsiFromUnicode(QStringLiteral("Я"))});
    AZVocPrep.expandAll();
}

class TLoader
{
public:
    // The client and the bar may be null when only the step names are wanted, because Steps() only
    // builds lambdas and runs none of them.
    TLoader(TZClient *client, TZProgressBar *bar) : P(client), Bar(bar) {}

    // What the steps had to tell without stopping the loading, in the
    // captioned boxes.
    TZResult Notices;

    struct TStep
    {
        QString Name;
        std::function<void()> Run;
    };

    // The order is the loading order. The drug user part runs after the references and small
    // vocabularies it reads. The territory code runs after the system data and the regions tree.
    // The analytic step runs after the fixed codes that give the in-life types.
    QList<TStep> Steps()
    {
        return {
            {"Шифрование наборов данных", [this] { BindCipher(); }},
            {"Пользователь", [this] { LoadUser(); }},
            {"Системные данные", [this] { LoadSysInfo(); }},
            {"Буфер обмена", [this] { LoadClipboard(); }},
            {"Справочники", [this] { LoadVocabularies(); }},
            {"Карта пациента", [this] { LoadPatientInfo(); }},
            {"Пользовательские справочники", [this] { LoadRefUsers(); }},
            {"Малые справочники", [this] { LoadSVocs(); }},
            {"Типы справочников пользователя", [this] { LoadRefUserTypes(); }},
            {"Постоянные коды", [this] { LoadFixedCodes(); }},
            {"Препараты пользователя", [this] { P->VocTree("ZVocPrep").LoadOut(); }},
            {"Районы", [this] { ZLoad_MedStat_TerrCd(Session(), P->VocTree("ZVocRegion")); }},
            {"Права пользователя", [this] { P->frmMain->Load_UserRights(); }},
            {"Таймер", [this] { StartTimer(); }},
            {"Шаблоны текста", [] { LoadTextPatterns(); }},
            {"TNM", [this] { LoadTNM(); }},
            {"Шаблоны запросов", [this] { LoadQueryLists(); }},
            {"Аналитические таблицы",
             [this] {
                 // Moves the bar to its last position.
                 ZLoad_OLAP_Vocs(*P);
                 ZSetProgress(Bar, 16);
             }},
            {"Редактор пункта справочника",
             [this] {
                 // UserInfo is set here because the user step either succeeded or stopped the
                 // loading.
                 P->frmRefUser->ItemEditor()->SetZRoot_Controls_Visible(Session().UserInfo->URootControlsVisible());
             }},
        };
    }

private:
    TZSession &Session() const { return P->Session; }

    void BindCipher()
    {
        // Every server dataset gets the session's cipher and the session's encryption flag.
        for (TZClientDataSet *ds : P->ServerDataSets())
            ds->Load_ZEncrypt(&Session().Cipher, Session().IsDataEncryption);
    }

    void LoadUser()
    {
        T_dmUI &ui = *P->dmUI;
        P->UserInfo = std::make_unique<TZUserInfo>(ui.CDS_Users(), "Provider_Users", ui.CDS_User(), "Provider_User",
                                                   ui.CDS_UserArea(), "Provider_UserArea", ui.CDS_UserOpt(),
                                                   "Provider_UserOpt", Session().AppServer);
        // The work user's code is narrowed to qint16. A failed load stops everything with a
        // runtime error.
        if (!P->UserInfo->Load(qint16(Session().WorkUserCD), Session().IsUserArea, Session().IsAdminLogin))
            throw EZRuntimeError(QStringLiteral("На сервере нет данных пользователя!"));
        // The session only points at the user data; the client owns them.
        Session().UserInfo = P->UserInfo.get();
    }

    void LoadSysInfo()
    {
        P->SysInfo = std::make_unique<TZSysInfo>(P->CDS_SI.get(), Session().AppServer, "Provider_SysInfo");
        P->SysInfo->Load();
        Session().SysInfo = P->SysInfo.get();
        // The error log now receives the session's system data as well.
        ZSetErrorLogSysInfo(Session().SysInfo);
    }

    // Qt keeps one clipboard per application: the session takes it here,
    // so that a program without one stops at this step.
    void LoadClipboard()
    {
        P->Clipboard = QGuiApplication::clipboard();
        if (!P->Clipboard)
            throw EZRuntimeError(QStringLiteral("Буфер обмена недоступен"));
    }

    void LoadVocabularies()
    {
        // The ID descriptors look trees up through the client on each call.
        P->VocIDs = std::make_unique<TZVocIDs>(
            Session(), [client = P](const char *AName) -> TZCheckedVocTree & { return client->VocTree(AName); });
        for (const TVocRow &row : VocRows) {
            LoadVoc(P->Voc(row.Name), row);
            if (QLatin1String(row.Name) == QLatin1String("ZVocMainQLT"))
                LoadVoc(P->frmQLT->ZVocQLT, row);
        }
        // Runs after the whole table, so the sickness tree is complete before its subtrees are
        // copied.
        CopySubtree("ZVocC00_C97", "C");
        CopySubtree("ZVocD00_D09", "D00-D09");
        ZSetProgress(Bar, 14);
    }

    void LoadVoc(TZVocabulary *voc, const TVocRow &row)
    {
        // The main vocabulary form is used when it hosts this name; otherwise the supplementary
        // form hosts the vocabulary.
        TfrmVocHost *host = P->frmVoc->ZHostedVoc(QLatin1String(row.Name)) ? static_cast<TfrmVocHost *>(P->frmVoc.get())
                                                                           : P->frmVocSupp.get();
        TZID *zid = P->VocIDs->ZIDOf(voc->Voc(), QLatin1String(row.Name));
        TZVocTree::TProcedureLoadOut loadOut;
        // Only the drug vocabulary gets a load-out procedure, which adds the user drugs from the
        // references when its LoadOut runs.
        if (QLatin1String(row.Name) == QLatin1String("ZVocPrep"))
            loadOut = [refUsers = &P->RefUserRegistry, voc] { ZLoadOutFromZExtRU_Prep(*refUsers, *voc); };
        // Rows without Data pass null data functions.
        voc->Voc().Load(
            row.DTCD, row.CD, row.Alg, row.ForAll, host, P->frmVocItem.get(), P->frmVocFind.get(), zid, loadOut,
            row.Data ? TZVocTree::TFunction_GetData(std::bind_front(ZGetVocData, std::ref(P->Session))) : nullptr,
            row.Data ? TZVocTree::TProcedure_SaveData(std::bind_front(ZSaveVocData, std::cref(P->Session))) : nullptr);
        voc->expandAll();
        ZSetProgress(Bar, row.Progress);
    }

    // The copy finds its items by their codes and shows their texts, as a
    // tree loaded from its string does: the report criteria over it name
    // what was chosen.
    void CopySubtree(const char *target, const char *rootID)
    {
        TZVocTree &sick = P->VocTree("ZVocSick");
        TZVocTree &copy = P->VocTree(target);
        // Only the top-level nodes are searched. Each one whose ID equals rootID is copied with
        // its subtree; when none matches, the copy is still updated, just with nothing added.
        for (TZVocNode *node = sick.FirstNode(); node; node = node->NextSibling())
            if (TZVocTree::GetNodeId(node) == rootID)
                copy.ReadTreeString(sick.WriteTreeString(node), nullptr);
        copy.FullUpdate();
        copy.MakeQuickItems();
    }

    // The card model itself belongs to the card group, which builds it
    // when the patients' functions are opened; the session keeps the
    // card's layout tree.
    void LoadPatientInfo() { ZLoadVocRK(*P); }

    void LoadRefUsers()
    {
        // Each catalogue entry is dereferenced without a check, so every number in RefUserOrder
        // must have an entry.
        for (const TZRefUserID id : RefUserOrder)
            AddRefUser(*ZFindRefUserEntry(ZRefUserNumber(id)), id);
        // Local districts reuse the districts' catalogue entry under their own key, with their own
        // data module.
        AddRefUser(*ZFindRefUserEntry(ZRefUserNumber(R::Districts)), TZRefUserID::LocalDistricts);
        AddRefUser(*ZFindRefUserEntry(1, true), TZRefUserID::TreatingDoctors);
        P->RefUserRegistry.SetTree(TZRefUserID::Districts, &P->VocTree("ZVocArea"), tvBegin);
        P->RefUserRegistry.SetTree(TZRefUserID::Settlements, &P->VocTree("ZVocSubArea"), tvEnd);
        P->RefUserRegistry.SetTree(TZRefUserID::ObservingInstitutions, &P->VocTree("ZVocObsOrg"), tvEnd);
        // The doctors' tree must be of the reference-tree kind; any other type stops the loading.
        auto *doctors = dynamic_cast<TZVoc_RU_ZRef *>(&P->VocTree("ZVocObsDoc"));
        if (!doctors)
            throw EZRuntimeError(QStringLiteral("Справочник лечащих врачей не создан"));
        doctors->Load_ZRefInfo(1, 0);
        P->RefUserRegistry.SetTree(TZRefUserID::TreatingDoctors, doctors, tvBegin);
        // Loaded only after every reference and tree has been attached to the registry.
        P->RefUserRegistry.Load(Session());
        ZSetProgress(Bar, 15);
    }

    void AddRefUser(const TZRefUserEntry &entry, TZRefUserID key)
    {
        // District registries and local districts have data modules of their own; all other
        // references share the general one.
        T_dmRU *dm = key == R::DistrictRegistries ? P->dmRU_LocDB.get()
                     : key == R::LocalDistricts   ? P->dmRU_LocAreas.get()
                                                  : P->dmRU.get();
        // References of the with-info class get the district registries. DistrictRegistries is
        // first in RefUserOrder, so it is already registered when later references ask for it.
        TZSVoc *registries =
            entry.Class == rucWithInfo ? P->RefUserRegistry.RefUser(TZRefUserID::DistrictRegistries) : nullptr;
        // Reads the system data's LocDBCD, so the system-data step must come before this one.
        auto ref = ZCreateRefUser(entry, dm->ZDataSet(entry.DataSet), Session().AppServer, RefHelpTopic(key),
                                  Session().SysInfo->LocDBCD(), dm->CDS_ZArea, registries);
        P->RefUserRegistry.SetRefUser(key, ref.get());
        P->RefUserRegistry.SetEditor(ref.get(), P->frmRefUser.get());
        // The client owns the reference, while the registry keeps only raw pointers to it.
        P->RefUsers.push_back(std::move(ref));
    }

    void LoadSVocs()
    {
        const TZVocTree &master = P->VocTree("ZVocSVoc");
        for (const QString &id : ZVmLoadSVocIDs()) {
            const auto unsorted = UnsortedSVocs().constFind(id);
            const bool sorted = unsorted == UnsortedSVocs().constEnd();
            // Sorted unless listed in UnsortedSVocs. The last flag is false only for "09/8".
            auto svoc = std::make_unique<TZSVoc>(true, siDash, sorted, sorted ? zstText : *unsorted, id != "09/8");
            // Each note the load returns is turned into a box notice and kept, and the loading
            // goes on.
            for (TZNote note : svoc->Load(master, id.toLatin1()).Notes) {
                note.Form = TZNote::nfBox;
                Notices.Notes << note;
            }
            AddSVoc(id.toLatin1(), std::move(svoc));
            // Right after "11/4" the ethnic tree is also registered as a small vocabulary, and
            // right after "01/08" the region tree, whose small vocabulary the session also keeps.
            if (id == "11/4")
                AddTreeSVoc("ZVocEthnic");
            else if (id == "01/08")
                Session().SVocRegion = AddTreeSVoc("ZVocRegion");
        }
        // Runs once all small vocabularies are registered.
        ZReloadSVocItems(P->Session);
    }

    TZSVoc *AddTreeSVoc(const char *vocName)
    {
        auto svoc = std::make_unique<TZSVoc>(true, siDash, true, zstText, true);
        svoc->LoadFromZVoc(P->VocTree(vocName));
        TZSVoc *result = svoc.get();
        AddSVoc(QByteArray(vocName), std::move(svoc));
        return result;
    }

    void AddSVoc(const QByteArray &id, std::unique_ptr<TZSVoc> svoc)
    {
        // The session keeps a raw pointer, while the client owns the vocabulary.
        Session().SetSVoc(id, svoc.get());
        P->SVocs.push_back(std::move(svoc));
    }

    // The supplementary drugs number their codes per drug kind with a prefix
    // of the kind; the query templates are of the kinds of "17/1".
    void LoadRefUserTypes()
    {
        // Throws when the drugs reference is missing or is not of the extended kind.
        ExtRefUser(R::DrugsSupplement).Load_ZSVoc_TpAndId(Session().SVoc("15/4"), Session().SVoc("15/3"));
        for (const TZRefUserID id : {R::QueryListTemplates, R::FormulaTemplates, R::QueryTestTemplates})
            ExtRefUser(id).Load_ZSVoc_TpAndId(Session().SVoc("17/1"), nullptr);
        // A change of the supplementary drugs rebuilds the drug vocabulary
        // with its user part.
        P->RefUserRegistry.SetReloaded([drugs = P->RefUserRegistry.RefUser(TZRefUserID::DrugsSupplement),
                                        voc = P->Voc("ZVocPrep")](TZRefUser &ARefUser) {
            if (&ARefUser == drugs)
                voc->Voc().LoadAll();
        });
    }

    TZRefUserExt &ExtRefUser(TZRefUserID id) const
    {
        auto *ref = dynamic_cast<TZRefUserExt *>(P->RefUserRegistry.RefUser(id));
        if (!ref)
            throw EZRuntimeError(QStringLiteral("Не найден справочник пользователя %1").arg(ZRefUserNumber(id)));
        return *ref;
    }

    void LoadFixedCodes()
    {
        TZSession &session = Session();
        // Each code is looked up by its item text in the named small vocabulary, so these texts
        // must match the stored items.
        session.CD_Sex_Male = ZSVocCodeOfText(session, "01/08", QStringLiteral("мужчина"));
        session.CD_Sex_Female = ZSVocCodeOfText(session, "01/08", QStringLiteral("женщина"));
        session.CD_Sex_Unknown = ZSVocCodeOfText(session, "01/08", QStringLiteral("неизвестно"));
        session.CD_RegTp_AliveFirst = ZSVocCodeOfText(session, "01/19", QStringLiteral("при жизни, впервые"));
        session.CD_RegTp_AliveAgain = ZSVocCodeOfText(session, "01/19", QStringLiteral("при жизни, повторно"));
        session.CD_RegTp_DeadNotKnown =
            ZSVocCodeOfText(session, "01/19", QStringLiteral("посмертно, ранее нигде не состоял"));
        session.CD_MapNumberTP_Auto = ZSVocCodeOfText(session, "14/3", QStringLiteral("формировать автоматически"));
        // The drug codes go into the drug descriptor of the ID set built in the vocabulary step.
        LoadPrepCodes(session, P->VocIDs->Prep.Codes);
    }

    // The drug kinds, course kinds and root parts the drug descriptor checks.
    static void LoadPrepCodes(const TZSession &session, TZID_Prep::TCodes &codes)
    {
        codes.PrepChem = ZSVocCodeOfText(session, "15/4", QStringLiteral("препарат химиотерапии"));
        codes.PrepHorm = ZSVocCodeOfText(session, "15/4", QStringLiteral("препарат гормоноиммунотерапии"));
        codes.PrepDrugTherapy =
            ZSVocCodeOfText(session, "15/4", QStringLiteral("препарат, применяемый в лекарственной терапии ЗНО"));
        codes.CourseChem = ZSVocCodeOfText(session, "15/1", QStringLiteral("химиотерапии"));
        codes.CourseHorm = ZSVocCodeOfText(session, "15/1", QStringLiteral("гормоноиммунотерапии"));
        codes.RootChem = ZSVocCodeOfText(session, "15/2", QStringLiteral("Другие препараты химиотерапии"));
        codes.RootHorm = ZSVocCodeOfText(session, "15/2", QStringLiteral("Другие препараты гормоноиммунотерапии"));
        codes.RootOther = ZSVocCodeOfText(
            session, "15/2",
            QStringLiteral(
                "Другие препараты, применяемые в лекарственной терапии ЗНО, не внесенные в основной список"));
    }

    // The timer starts 200 ms after the loader reaches this step; the wait
    // runs in the event loop, so it no longer holds up the start.
    void StartTimer()
    {
        // Reads the user at call time, giving an empty name while no user is set.
        P->dmCON->SetUserNameSource(
            [&session = Session()] { return session.UserInfo ? session.UserInfo->UName : QString(); });
        QTimer *timer = &P->dmCON->Timer();
        // The timer is the context object, so the delayed start is dropped if the timer is
        // destroyed within the 200 ms.
        QTimer::singleShot(200, timer, [timer] { timer->start(T_dmCON::ServerStateInterval); });
    }

    // The expressions that put a rate's fields into the measure texts are
    // compiled here, not when the first analytic table is built.
    static void LoadTextPatterns()
    {
        for (const QRegularExpression *pattern : {&ZRegExpr_DSYear(), &ZRegExpr_AgeGroup()}) {
            // An invalid pattern stops the loading with the pattern's own error text.
            if (!pattern->isValid())
                throw EZRuntimeError(pattern->errorString());
            pattern->optimize();
        }
    }

    void LoadQueryLists()
    {
        TZQueryListParts parts;
        parts.QLT = P->frmQLT.get();
        parts.FormVoc = P->frmVoc.get();
        parts.FormVocSupp = P->frmVocSupp.get();
        parts.ID_QT = P->frmID_QT.get();
        parts.ItemEditor = P->frmRefUser->ItemEditor();
        parts.MainForm = P->frmMain.get();
        parts.dmOLAP = P->dmOLAP.get();
        parts.dmRU = P->dmRU.get();
        parts.VocTree = [client = P](const char *name) -> TZCheckedVocTree & { return client->VocTree(name); };
        // Built last of the main parts because it reads the references, the vocabulary trees and
        // the client's patient services.
        P->QueryLists = std::make_unique<TZQueryLists>(Session(), P->RefUserRegistry, P->PatientsServices, parts);
    }

    void LoadTNM()
    {
        P->TNM = std::make_unique<TZTNM>();
        // The TNM data are read through the reference module's work dataset from the session's
        // server.
        P->TNM->Load(*P->dmRU->CDS_Work_Sys, Session().AppServer);
        P->VocTNMView = std::make_unique<TZVocTNMView>();
        // The view is placed on the main vocabulary form before its tree is loaded with that form
        // as host.
        P->frmVoc->ZPlaceVoc(P->VocTNMView.get());
        TZVocTNM &voc = P->VocTNMView->TNM();
        TZID *zid = P->VocIDs->ZIDOfTNM(voc);
        // Unlike the table rows, the TNM tree always gets the data functions and no load-out
        // procedure.
        voc.Load(1, 16, gaFromEndAfterTab, true, P->frmVoc.get(), P->frmVocItem.get(), P->frmVocFind.get(), zid, {},
                 std::bind_front(ZGetVocData, std::ref(P->Session)),
                 std::bind_front(ZSaveVocData, std::cref(P->Session)));
        voc.Load_HashTable();
    }

    TZClient *P;
    TZProgressBar *Bar;
};

QString LoadingTitle()
{
    return QStringLiteral("\"Велмора ") + VerNumTp() + QLatin1Char('"');
}

} // namespace

const QStringList &ZVmLoadSVocIDs()
{
    // Built once, on the first call, and kept for the run: 60 IDs in a fixed order. "11/4"
    // precedes "01/08", so the ethnic tree is registered before the region tree.
    static const QStringList ids = [] {
        QStringList list{"11/1",  "11/2",  "11/3",  "11/4",  "01/08",   "01/13",   "01/19",   "01/20", "01/23",
                         "01/27", "02/04", "02/07", "02/08", "02/09_T", "02/09_N", "02/09_M", "02/10"};
        for (int i = 11; i <= 19; ++i)
            list << QStringLiteral("02/%1").arg(i);
        for (int i = 3; i <= 6; ++i)
            list << QStringLiteral("03/%1").arg(i);
        list << "04/3"
             << "05/3"
             << "06/3"
             << "07/1"
             << "07/2"
             << "08/3"
             << "09/3"
             << "09/4"
             << "09/8"
             << "09/9"
             << "10/1"
             << "10/2"
             << "12/1"
             << "12/2"
             << "13/2"
             << "14/3";
        for (int i = 1; i <= 5; ++i)
            list << QStringLiteral("15/%1").arg(i);
        list << "16/1"
             << "16/2"
             << "17/1"
             << "17/2";
        for (int i = 1; i <= 4; ++i)
            list << QStringLiteral("18/%1").arg(i);
        list << "18/6";
        return list;
    }();
    return ids;
}

QStringList ZVmLoadStepNames()
{
    QStringList names;
    // A loader with a null client and bar is safe here because only the names are read and no step
    // runs.
    for (const auto &step : TLoader(nullptr, nullptr).Steps())
        names << step.Name;
    return names;
}

TZResult ZVmLoad(TZClient &AClient, const TZVmLoadHook &AHook)
{
    TZProgressBar *bar = nullptr;
    ZCreateProgressWindow(bar, QStringLiteral("Загружается программа ") + LoadingTitle(), 0, true);
    // Owns the window, so it is freed on every return path, including the error ones.
    const std::unique_ptr<TZProgressBar> owned(bar);
    TLoader loader(&AClient, bar);
    try {
        for (const auto &step : loader.Steps()) {
            // Called before each step runs, so a stop shows the name of the step that failed.
            if (AHook)
                AHook(step.Name);
            step.Run();
        }
        // Reached only when every step has run.
        return loader.Notices;
    } catch (const EZRuntimeError_VmSrTerminate &e) {
        // No event loop runs yet to take the end on: the handler tells it
        // once and ends the program, and the load says no more.
        ZHandleException(e);
        // Returns false with no notes, because the handler has already told the user.
        return TZResult{false, {}};
    } catch (const std::exception &e) {
        // An empty message leaves only the heading with the loading title.
        const QString message = ZExceptionMessage(e);
        return TZResult::Refused(QStringLiteral("Ошибка при загрузке программы ") + LoadingTitle()
                                     + (message.isEmpty() ? QString() : QStringLiteral("\r\n") + message),
                                 TZNote::nkError, TZNote::nfBox);
    }
}
