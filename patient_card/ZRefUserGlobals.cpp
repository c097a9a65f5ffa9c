#include "patient_card/ZRefUserGlobals.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/TZVocTree.h"
#include "foundation/ZDialogs.h"
#include "patient_card/RefUser.h"
#include "patient_card/TZID_.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZDataProc.h"
#include "session/ZGlobProc.h"
#include "session/ZSessionData.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include "session/ZVocServer.h"
#include <QHash>
#include <QWidget>
#include <optional>

QString ZMedStat_TerrCdAsStr;

namespace {

QHash<TZRefUserID, TZRefUser *> &RefUsers()
{
    static QHash<TZRefUserID, TZRefUser *> refs;
    return refs;
}

QHash<const TZRefUser *, IZRefUserEditor *> &Editors()
{
    static QHash<const TZRefUser *, IZRefUserEditor *> editors;
    return editors;
}

struct TRefTree
{
    TZCheckedVocTree *Tree;
    TZTypeVisibleId Visibility;
};

QMultiHash<TZRefUserID, TRefTree> &Trees()
{
    static QMultiHash<TZRefUserID, TRefTree> trees;
    return trees;
}

void LoadTreesOf(TZRefUserID key)
{
    const TZRefUser *ref = ZRefUser(key);
    if (!ref)
        return;
    for (auto it = Trees().constFind(key); it != Trees().constEnd() && it.key() == key; ++it)
        ref->LoadToZVoc(*it->Tree, it->Visibility);
}

bool IsEditMode(TZMode mode)
{
    return mode == mdEDIT || mode == mdEDIT_UNDELETE;
}

using R = TZRefUserID;

// The references a changed-mask bit stands for, in the order they reload.
constexpr TZRefUserID ReloadedByMask[] = {R::InsuranceCompanies,     R::Districts,           R::Settlements,
                                          R::ObservingInstitutions,  R::MedicalInstitutions, R::Surgeons,
                                          R::ReferringOrganisations, R::HospitalDepartments, R::DrugsSupplement,
                                          R::QueryListTemplates,     R::Laboratories};

TZTypeVisibleId UserVisibility(const TZSession &session)
{
    return session.UserInfo ? session.UserInfo->GetTypeVisibleId() : tvNone;
}

// The districts of this database's local registry only.
void LoadLocAreas(TZTypeVisibleId visibility, const TZSysInfo *sysInfo)
{
    auto *areas = dynamic_cast<TZRefUserWithInfo *>(ZRefUser(R::LocalDistricts));
    if (!areas || !sysInfo)
        return;
    areas->Load_Only(sysInfo->LocDBCD());
    areas->LoadItems(visibility);
    areas->LoadItemsToComboBoxs();
}

// A stored-template reference: its kind of rows, read from the provider or
// from a system-data packet.
struct TTemplateLoad
{
    TZRefUserID Number;
    const char *Filter;
    qint32 SysDataIndex;
};
constexpr TTemplateLoad TemplateLoads[] = {{R::QueryListTemplates, "TP=1", -1},
                                           {R::FormulaTemplates, "TP=2", -1},
                                           {R::QueryTestTemplates, "TP=1", 2},
                                           {R::FieldListTemplates, "TP=3", -1},
                                           {R::CrossTableTemplates, "TP=4", -1}};

TZTypeVisibleId VisibilityOf(TZRefUserID key, TZTypeVisibleId userVisibility)
{
    if (key == R::QueryListTemplates || key == R::QueryTestTemplates)
        return tvBegin_Id_As_Number;
    return key == R::DistrictRegistries ? tvBegin : userVisibility;
}

// The references changed on the server while the editor was open.
bool ReloadChangesOf(const TZSession &session, qint32 refNumber)
{
    QVariantList args{refNumber};
    IVmServer6JDDisp(session.AppServer).Invoke(ZDisp::RefUser_GetChanged, args);
    const qint32 code = IVmServer6JDDisp::ResultCode(ZDisp::RefUser_GetChanged, args);
    ZCheckTerminate(code, QString());
    const qint32 mask = ZDispOut(args, ZArg::RefUser_GetChanged::ChangedMask).toInt();
    if (mask == 0 || code != ZVmSr_Ok)
        return false;
    ZReloadChangedRefUsers(mask, UserVisibility(session), session.SysInfo);
    return true;
}

// Closes the edit bracket however the editor ends.
class TEditBracket
{
public:
    TEditBracket(const TZSession &session, qint32 refNumber) : FSession(session), FRefNumber(refNumber) {}
    ~TEditBracket()
    {
        try {
            ZRefUserEndEdit(FSession, FRefNumber);
        } catch (const std::exception &e) {
            ZHandleException(e);
        }
    }
    TEditBracket(const TEditBracket &) = delete;
    TEditBracket &operator=(const TEditBracket &) = delete;

private:
    const TZSession &FSession;
    qint32 FRefNumber;
};

} // namespace

void ZSetRefUser(TZRefUserID AID, TZRefUser *ARefUser)
{
    RefUsers().insert(AID, ARefUser);
}

TZRefUser *ZRefUser(TZRefUserID AID)
{
    return RefUsers().value(AID);
}

void ZSetRefUserEditor(const TZRefUser *ARefUser, IZRefUserEditor *AEditor)
{
    Editors().insert(ARefUser, AEditor);
}

IZRefUserEditor *ZRefUserEditor(const TZRefUser *ARefUser)
{
    return Editors().value(ARefUser);
}

void ZSetRefUserTree(TZRefUserID AID, TZCheckedVocTree *ATree, TZTypeVisibleId ATypeVisibleId)
{
    Trees().insert(AID, {ATree, ATypeVisibleId});
}

void ZClearRefUsers()
{
    RefUsers().clear();
    Editors().clear();
    Trees().clear();
}

void ZLoadRefUsers(const TZSession &ASession)
{
    QList<TZRefUserID> loaded;
    for (const TZRefUserID key :
         {R::Districts, R::Settlements, R::InsuranceCompanies, R::ObservingInstitutions, R::MedicalInstitutions,
          R::Surgeons, R::ReferringOrganisations, R::HospitalDepartments, R::DrugsSupplement, R::Laboratories,
          R::DistrictRegistries, R::TreatingDoctors}) {
        if (TZRefUser *ref = ZRefUser(key)) {
            ref->Load(false, QString(), -1);
            loaded.append(key);
        }
    }
    for (const TTemplateLoad &t : TemplateLoads) {
        if (TZRefUser *ref = ZRefUser(t.Number)) {
            ref->Load(false, QString::fromLatin1(t.Filter), t.SysDataIndex);
            loaded.append(t.Number);
        }
    }
    const TZTypeVisibleId visibility = UserVisibility(ASession);
    for (const TZRefUserID key : loaded)
        ZRefUser(key)->LoadItems(VisibilityOf(key, visibility));
    LoadLocAreas(visibility, ASession.SysInfo);
    for (const TZRefUserID key : Trees().uniqueKeys())
        LoadTreesOf(key);
}

void ZFillRefUserComboBoxes()
{
    for (const TZRefUserID key :
         {R::Districts, R::Settlements, R::InsuranceCompanies, R::ObservingInstitutions, R::MedicalInstitutions,
          R::Surgeons, R::ReferringOrganisations, R::HospitalDepartments, R::QueryListTemplates, R::Laboratories,
          R::DistrictRegistries, R::LocalDistricts, R::TreatingDoctors})
        if (TZRefUser *ref = ZRefUser(key))
            ref->LoadItemsToComboBoxs();
}

void ZReloadRefUser(TZRefUser *ARefUser, TZTypeVisibleId ATypeVisibleId)
{
    ARefUser->Load(false, ARefUser->Filter(), -1);
    ARefUser->LoadItems(ATypeVisibleId);
    ARefUser->LoadItemsToComboBoxs();
    for (const TZRefUserID key : RefUsers().keys(ARefUser))
        LoadTreesOf(key);
}

void ZReloadChangedRefUsers(qint32 AMask, TZTypeVisibleId ATypeVisibleId, const TZSysInfo *ASysInfo)
{
    for (const TZRefUserID id : ReloadedByMask) {
        TZRefUser *ref = ZRefUser(id);
        if (ref && ZIsBit32(AMask, ZRefUserNumber(id)))
            ZReloadRefUser(ref, id == R::QueryListTemplates ? tvBegin_Id_As_Number : ATypeVisibleId);
    }
    if (ZIsBit32(AMask, ZRefUserNumber(R::Districts)))
        LoadLocAreas(ATypeVisibleId, ASysInfo);
}

TZMode ZRefUserMode(const TZRefUser &ARefUser, TZMode AMode, bool AIsBasicLocDB, bool AIsAdminLogin)
{
    const qint32 n = ARefUser.ID_RU();
    bool viewOnly = false;
    if (ARefUser.ZIsZRef())
        viewOnly = (n == 1 || n == 17) && !AIsBasicLocDB;
    else if (n == 2 || n == 12)
        viewOnly = !(AIsBasicLocDB && AIsAdminLogin);
    else if (n == 1 || (n >= 3 && n <= 10))
        viewOnly = !AIsBasicLocDB;
    return viewOnly ? mdVIEW : AMode;
}

bool ZShowRefUser(TZSession &ASession, TZRefUser *ARefUser, TZMode AMode, QWidget *AForm)
{
    IZRefUserEditor *editor = ZRefUserEditor(ARefUser);
    if (!editor)
        throw EZRuntimeError(QStringLiteral("Нет окна справочника \"%1\"").arg(ARefUser->ID_RUCaption));
    const qint32 number = ARefUser->ID_RU();
    const TZSysInfo *sysInfo = ASession.SysInfo;
    const bool isBasic = sysInfo && sysInfo->IsBasicLocDB();
    TZMode mode = ZRefUserMode(*ARefUser, AMode, isBasic, ASession.IsAdminLogin);
    if (IsEditMode(mode)) {
        if (!sysInfo || !sysInfo->IsRegionCD()) {
            ZShowInfo(QStringLiteral("Не заполнена графа \"Регион\" в разделе \"Настройки\\Система\"!\r\n"
                                     "Это должен сделать Администратор"));
            mode = mdVIEW;
        } else if (!ZRefUserBeginEdit(ASession, number)) {
            mode = mdVIEW;
        }
    }
    std::optional<TEditBracket> bracket;
    if (IsEditMode(mode))
        bracket.emplace(ASession, number);
    editor->ZLoadRefUser(*ARefUser, mode);
    if (editor->ZShowModal(AForm) == mrOk)
        return true;
    return ReloadChangesOf(ASession, number);
}

void ZRefUser_KeyDown(TZSession &ASession, TZRefUser *ARefUser, qint32 AKind, QWidget *ASender, QWidget *AForm,
                      int AKey, Qt::KeyboardModifiers AShift)
{
    if (AKey != Qt::Key_Insert
        || (AShift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != Qt::ControlModifier)
        return;
    auto *combo = dynamic_cast<TZComboBox *>(ASender);
    const qint32 code = combo ? ZCB_GetCode(combo) : -1;
    TZMode mode = mdNONE;
    if (AKind == 1)
        mode = mdVIEW;
    else if (AKind == 2)
        mode = mdEDIT_UNDELETE;
    else
        return;
    if (ZShowRefUser(ASession, ARefUser, mode, AForm) && combo)
        combo->ZSetIndexFromCD(code);
}

void ZLoad_MedStat_TerrCd(const TZVocTree &AVocRegion, const TZSysInfo *ASysInfo)
{
    const TZVocNode *node = ASysInfo ? AVocRegion.GetNodeOfCd(ASysInfo->RegionCD()) : nullptr;
    ZMedStat_TerrCdAsStr = node ? TZID_Region::GetTerrCdAsStr(node) : QString();
}
