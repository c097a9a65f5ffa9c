/*
 * Keeps the session's references by key, with their editor windows and the vocabulary trees bound
 * to them, and drives their loading and reloading. Load reads rows and item texts for every
 * registered reference. Reload, ReloadAll and ReloadChanged refresh one reference, or the ones a
 * server change mask names. Each of them holds a TReloading, so the watchers hear one before/after
 * pair however deep the calls nest. Apply hands ZApplyUpdatesThen a callback that notes which
 * references and codes were the user's own, for IsOwnChange, while the reload runs. Show opens an
 * editor inside the server's edit bracket when editing is allowed, and KeyDown routes Ctrl+Ins to
 * Show.
 */
#include "patient_card/TZRefUsers.h"
#include "codec/ZSystem.h"
#include "foundation/TZCheckedVocTree.h"
#include "foundation/TZComboBox.h"
#include "foundation/ZBits.h"
#include "foundation/ZEncryptComp.h"
#include "patient_card/RefUser.h"
#include "platform/core/ScopeGuard.h"
#include "session/IVmServer6JDDisp.h"
#include "session/TZSession.h"
#include "session/ZDataProc.h"
#include "session/ZGlobProc.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include "session/ZVocServer.h"
#include <QWidget>
#include <optional>

namespace {

// Both editing modes count, so the region check and the edit bracket in Show apply to a plain edit
// and to the edit-without-delete that KeyDown kind 2 asks for.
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

// Without user info, every reference that follows the user's visibility gets tvNone.
TZTypeVisibleId UserVisibility(const TZSession &session)
{
    return session.UserInfo ? session.UserInfo->GetTypeVisibleId() : tvNone;
}

// A stored-template reference: its kind of rows, read from the provider or
// from a system-data packet.
struct TTemplateLoad
{
    // The same reference may be loaded under several keys of this table, but each entry is one
    // Load call.
    TZRefUserID Number;
    // Passed to Load as the filter; the query list and query test templates share TP=1 and differ
    // only in the index.
    const char *Filter;
    // Passed to Load as its third argument; -1 is what every reference outside this table gets as
    // well.
    qint32 SysDataIndex;
};
constexpr TTemplateLoad TemplateLoads[] = {{R::QueryListTemplates, "TP=1", -1},
                                           {R::FormulaTemplates, "TP=2", -1},
                                           {R::QueryTestTemplates, "TP=1", 2},
                                           {R::FieldListTemplates, "TP=3", -1},
                                           {R::CrossTableTemplates, "TP=4", -1}};

// Query list and query test templates always show codes as numbers, and the district registries
// always use tvBegin. Every other key follows the user, so Surgeons with user visibility tvNone
// get tvNone.
TZTypeVisibleId VisibilityOf(TZRefUserID key, TZTypeVisibleId userVisibility)
{
    if (key == R::QueryListTemplates || key == R::QueryTestTemplates)
        return tvBegin_Id_As_Number;
    return key == R::DistrictRegistries ? tvBegin : userVisibility;
}

// Closes the edit bracket however the editor ends.
class TEditBracket
{
public:
    TEditBracket(const TZSession &session, qint32 refNumber, IZRefUserEditor &editor)
        : FSession(session), FRefNumber(refNumber), FEditor(editor)
    {}
    // The bracket is built only after ZRefUserBeginEdit succeeded, so this sends the end exactly
    // once, whether Show returns or unwinds.
    ~TEditBracket()
    {
        try {
            FEditor.ZTell(ZRefUserEndEdit(FSession, FRefNumber));
        } catch (const std::exception &e) {
            // An exception may not leave a destructor that can run during unwinding, so the
            // end-of-edit failure is handled here.
            ZHandleException(e);
        }
    }
    TEditBracket(const TEditBracket &) = delete;
    TEditBracket &operator=(const TEditBracket &) = delete;

private:
    const TZSession &FSession;
    qint32 FRefNumber;
    IZRefUserEditor &FEditor;
};

} // namespace

// The watchers are told once around the outermost of nested reloads, also
// when the reload fails on the way; every watcher is told whatever another
// one does.
class TZRefUsers::TReloading
{
public:
    explicit TReloading(const TZRefUsers &ARefUsers) : FRefUsers(ARefUsers)
    {
        // Post-increment means only the call that finds the depth at 0 tells ZBeforeReload. In
        // ReloadChanged, then ReloadAll, then Reload, the depth goes 1, 2, 3 and only the first
        // tells.
        if (FRefUsers.FReloadDepth++ == 0)
            TellAll(&IZRefReloadWatcher::ZBeforeReload);
    }
    ~TReloading()
    {
        // Runs from the destructor, so the outermost level sends ZAfterReload also when a reload
        // throws.
        if (--FRefUsers.FReloadDepth == 0)
            TellAll(&IZRefReloadWatcher::ZAfterReload);
    }
    TReloading(const TReloading &) = delete;
    TReloading &operator=(const TReloading &) = delete;

private:
    // A watcher may stop watching while it is told.
    void TellAll(void (IZRefReloadWatcher::*AStep)()) const
    {
        // The copy keeps the loop valid when a watcher calls Watch or Unwatch. The contains check
        // skips a watcher that was removed while an earlier one was told.
        const QList<IZRefReloadWatcher *> watchers = FRefUsers.FWatchers;
        for (IZRefReloadWatcher *w : watchers) {
            if (!FRefUsers.FWatchers.contains(w))
                continue;
            try {
                (w->*AStep)();
            } catch (const std::exception &e) {
                // One watcher's failure is handled so the rest are still told.
                ZHandleException(e);
            }
        }
    }

    const TZRefUsers &FRefUsers;
};

void TZRefUsers::SetRefUser(TZRefUserID AID, TZRefUser *ARefUser)
{
    // Replaces whatever the key held. One reference object may sit under several keys, and Reload
    // and Apply find all of them with keys().
    FRefUsers.insert(AID, ARefUser);
}

TZRefUser *TZRefUsers::RefUser(TZRefUserID AID) const
{
    return FRefUsers.value(AID);
}

QString TZRefUsers::ItemCaption(TZRefUserID AID, qint32 ACode) const
{
    const TZRefUser *ref = RefUser(AID);
    return ref ? ref->GetItemCaption_(ACode) : QString();
}

void TZRefUsers::SetEditor(const TZRefUser *ARefUser, IZRefUserEditor *AEditor)
{
    // Editors are keyed by the reference object, not by its key, so every key of the same object
    // shares one editor.
    FEditors.insert(ARefUser, AEditor);
}

IZRefUserEditor *TZRefUsers::Editor(const TZRefUser *ARefUser) const
{
    return FEditors.value(ARefUser);
}

void TZRefUsers::SetTree(TZRefUserID AID, TZCheckedVocTree *ATree, TZTypeVisibleId ATypeVisibleId)
{
    // A multi-hash: each call adds another tree for the key, with its own visibility, rather than
    // replacing one.
    FTrees.insert(AID, {ATree, ATypeVisibleId});
}

void TZRefUsers::SetReloaded(TZRefUserReloaded AHandler)
{
    FReloaded = std::move(AHandler);
}

void TZRefUsers::Reloaded(TZRefUser &ARefUser) const
{
    if (FReloaded)
        FReloaded(ARefUser);
}

void TZRefUsers::Clear()
{
    // Only the pointers are dropped; the watchers and the reload depth are kept.
    FRefUsers.clear();
    FEditors.clear();
    FTrees.clear();
    FReloaded = {};
}

void TZRefUsers::Watch(IZRefReloadWatcher *AWatcher) const
{
    if (!FWatchers.contains(AWatcher))
        FWatchers.append(AWatcher);
}

void TZRefUsers::Unwatch(IZRefReloadWatcher *AWatcher) const
{
    FWatchers.removeAll(AWatcher);
}

void TZRefUsers::LoadTreesOf(TZRefUserID AID) const
{
    const TZRefUser *ref = RefUser(AID);
    if (!ref)
        return;
    // The equal keys of a multi-hash lie together, so the walk from the first match ends at the
    // first other key.
    for (auto it = FTrees.constFind(AID); it != FTrees.constEnd() && it.key() == AID; ++it)
        ref->LoadToZVoc(*it->Tree, it->Visibility);
}

// The districts of this database's local registry only.
void TZRefUsers::LoadLocAreas(TZTypeVisibleId ATypeVisibleId, const TZSysInfo *ASysInfo) const
{
    // Without system info, or when no TZRefUserWithInfo is registered under LocalDistricts,
    // nothing is loaded.
    auto *areas = dynamic_cast<TZRefUserWithInfo *>(RefUser(R::LocalDistricts));
    if (!areas || !ASysInfo)
        return;
    // Restricts the rows to the local database's code before the item texts are built and the
    // combo boxes filled.
    areas->Load_Only(ASysInfo->LocDBCD());
    areas->LoadItems(ATypeVisibleId);
    areas->LoadItemsToComboBoxs();
}

void TZRefUsers::Load(const TZSession &ASession)
{
    // Keys registered in the session are recorded here so that item texts are built only for what
    // was read, after all rows are in.
    QList<TZRefUserID> loaded;
    for (const TZRefUserID key :
         {R::Districts, R::Settlements, R::InsuranceCompanies, R::ObservingInstitutions, R::MedicalInstitutions,
          R::Surgeons, R::ReferringOrganisations, R::HospitalDepartments, R::DrugsSupplement, R::Laboratories,
          R::DistrictRegistries, R::TreatingDoctors}) {
        if (TZRefUser *ref = RefUser(key)) {
            // No filter and index -1; TreatingDoctors and DistrictRegistries load the same way.
            ref->Load(false, QString(), -1);
            loaded.append(key);
        }
    }
    for (const TTemplateLoad &t : TemplateLoads) {
        if (TZRefUser *ref = RefUser(t.Number)) {
            ref->Load(false, QString::fromLatin1(t.Filter), t.SysDataIndex);
            loaded.append(t.Number);
        }
    }
    const TZTypeVisibleId visibility = UserVisibility(ASession);
    for (const TZRefUserID key : loaded)
        RefUser(key)->LoadItems(VisibilityOf(key, visibility));
    // LocalDistricts is not in the lists above; it is loaded here with the user's visibility.
    LoadLocAreas(visibility, ASession.SysInfo);
    // Each key once, because LoadTreesOf already loads every tree of its key.
    for (const TZRefUserID key : FTrees.uniqueKeys())
        LoadTreesOf(key);
}

void TZRefUsers::FillComboBoxes() const
{
    // LocalDistricts and QueryListTemplates fill their combo boxes; the drug supplement and the
    // other templates are not listed.
    for (const TZRefUserID key :
         {R::Districts, R::Settlements, R::InsuranceCompanies, R::ObservingInstitutions, R::MedicalInstitutions,
          R::Surgeons, R::ReferringOrganisations, R::HospitalDepartments, R::QueryListTemplates, R::Laboratories,
          R::DistrictRegistries, R::LocalDistricts, R::TreatingDoctors})
        if (TZRefUser *ref = RefUser(key))
            ref->LoadItemsToComboBoxs();
}

void TZRefUsers::Reload(TZRefUser &ARefUser, TZTypeVisibleId ATypeVisibleId) const
{
    const TReloading reloading(*this);
    // Reads again with the reference's current filter and index -1.
    ARefUser.Load(false, ARefUser.Filter(), -1);
    ARefUser.LoadItems(ATypeVisibleId);
    ARefUser.LoadItemsToComboBoxs();
    // Every key the object is registered under gets its trees loaded.
    for (const TZRefUserID key : FRefUsers.keys(&ARefUser))
        LoadTreesOf(key);
}

void TZRefUsers::ReloadAll(TZRefUserID AID, TZTypeVisibleId AUserVisibility, const TZSysInfo *ASysInfo) const
{
    // Held here too, so a direct call and the calls from ReloadChanged and Apply each notify the
    // watchers once.
    const TReloading reloading(*this);
    TZRefUser *ref = RefUser(AID);
    if (ref)
        Reload(*ref, VisibilityOf(AID, AUserVisibility));
    // The local districts are refreshed with the districts even when no Districts reference is
    // registered.
    if (AID == R::Districts) {
        LoadLocAreas(AUserVisibility, ASysInfo);
        LoadTreesOf(R::LocalDistricts);
    }
    // The handler runs last, after the rows, combo boxes and trees are refilled.
    if (ref)
        Reloaded(*ref);
}

void TZRefUsers::ReloadChanged(qint32 AMask, TZTypeVisibleId ATypeVisibleId, const TZSysInfo *ASysInfo) const
{
    const TReloading reloading(*this);
    // Runs in the table's order, not in bit order. A mask naming Surgeons and Districts reloads
    // Districts, with the local districts, before Surgeons. Bits of references outside the table
    // are ignored.
    for (const TZRefUserID id : ReloadedByMask)
        if (ZIsBit32(AMask, ZRefUserNumber(id)))
            ReloadAll(id, ATypeVisibleId, ASysInfo);
}

TZResult TZRefUsers::Apply(TZRefUser &ARefUser, const TZSession &ASession) const
{
    // Taken before ZApplyUpdatesThen runs, so these are the codes the window held going in.
    const QList<qint32> own = ARefUser.ChangedCodes();
    return ARefUser.ZApplyUpdatesThen([&] {
        FOwnRefs = FRefUsers.keys(&ARefUser);
        FOwnCodes = own;
        // Clears the own-change lists on every exit from the callback, including a throw.
        const auto forget = ZFinally([this] {
            FOwnRefs.clear();
            FOwnCodes.clear();
        });
        // Built after the guard, so it is destroyed first. The watchers' ZAfterReload therefore
        // still sees FOwnRefs and FOwnCodes.
        const TReloading reloading(*this);
        ARefUser.Modified = true;
        ARefUser.Close();
        const QList<TZRefUserID> keys = FRefUsers.keys(&ARefUser);
        // A reference under no key is still read again, but gets no ReloadAll, no local districts
        // and no handler.
        if (keys.isEmpty())
            Reload(ARefUser, UserVisibility(ASession));
        for (const TZRefUserID id : keys)
            ReloadAll(id, UserVisibility(ASession), ASession.SysInfo);
    });
}

bool TZRefUsers::IsOwnChange(TZRefUserID AID, qint32 ACode) const
{
    // The two lists are not paired: a code counts for any reference of the Apply under way.
    return FOwnRefs.contains(AID) && FOwnCodes.contains(ACode);
}

bool TZRefUsers::ReloadChangesOf(const TZSession &ASession, qint32 ARefNumber) const
{
    // Also receives the outputs; the result code and ChangedMask are read back from it after
    // Invoke.
    QVariantList args{ARefNumber};
    IVmServer6JDDisp(ASession.AppServer).Invoke(ZDisp::RefUser_GetChanged, args);
    const qint32 code = IVmServer6JDDisp::ResultCode(ZDisp::RefUser_GetChanged, args);
    const qint32 mask = ZDispOut(args, ZArg::RefUser_GetChanged::ChangedMask).toInt();
    // A failed call or an empty mask reloads nothing and reports no change.
    if (mask == 0 || code != ZVmSr_Ok)
        return false;
    ReloadChanged(mask, UserVisibility(ASession), ASession.SysInfo);
    return true;
}

bool TZRefUsers::Show(TZSession &ASession, TZRefUser &ARefUser, TZMode AMode, QWidget *AForm) const
{
    IZRefUserEditor *editor = Editor(&ARefUser);
    // A reference with no registered editor cannot be shown.
    if (!editor)
        throw EZRuntimeError(QStringLiteral("Нет окна справочника \"%1\"").arg(ARefUser.ID_RUCaption));
    const qint32 number = ARefUser.ID_RU();
    const TZSysInfo *sysInfo = ASession.SysInfo;
    const bool isBasic = sysInfo && sysInfo->IsBasicLocDB();
    TZMode mode = ZRefUserMode(ARefUser, AMode, isBasic, ASession.IsAdminLogin);
    if (IsEditMode(mode)) {
        // Without the region code, editing is refused with an information note and the window
        // opens for viewing.
        if (!sysInfo || !sysInfo->IsRegionCD()) {
            editor->ZTell(
                TZResult::Refused(QStringLiteral("Не заполнена графа \"Регион\" в разделе "
                                                 "\"Настройки\\Система\"!\r\nЭто должен сделать Администратор"),
                                  TZNote::nkInfo));
            mode = mdVIEW;
        } else {
            const TZResult begun = ZRefUserBeginEdit(ASession, number);
            editor->ZTell(begun);
            // A refused begin has already been told to the editor; the window falls back to
            // viewing.
            if (!begun)
                mode = mdVIEW;
        }
    }
    // The bracket is made only when the mode is still an edit mode. It lives until Show returns,
    // so the end of the edit is sent after ReloadChangesOf.
    std::optional<TEditBracket> bracket;
    if (IsEditMode(mode))
        bracket.emplace(ASession, number, *editor);
    editor->ZLoadRefUser(ARefUser, mode);
    // Ok counts as a change without asking the server; any other result asks the server about this
    // reference.
    if (editor->ZShowModal(AForm) == mrOk)
        return true;
    return ReloadChangesOf(ASession, number);
}

void TZRefUsers::KeyDown(TZSession &ASession, TZRefUser &ARefUser, qint32 AKind, QWidget *ASender, QWidget *AForm,
                         int AKey, Qt::KeyboardModifiers AShift) const
{
    // Exactly Ctrl among Shift, Ctrl and Alt: Ctrl+Shift+Ins does nothing, and Meta is not looked
    // at.
    if (AKey != Qt::Key_Insert
        || (AShift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != Qt::ControlModifier)
        return;
    auto *combo = dynamic_cast<TZComboBox *>(ASender);
    // Read before the editor runs; a sender that is not a combo box gets -1 and is never
    // reselected.
    const qint32 code = combo ? ZCB_GetCode(combo) : -1;
    TZMode mode = mdNONE;
    if (AKind == 1)
        mode = mdVIEW;
    else if (AKind == 2)
        mode = mdEDIT_UNDELETE;
    else
        return;
    // The combo box is reselected by its remembered code only when Show reports a change.
    if (Show(ASession, ARefUser, mode, AForm) && combo)
        combo->ZSetIndexFromCD(code);
}
