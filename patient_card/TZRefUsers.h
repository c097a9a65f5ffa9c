#pragma once
// The user references of one session by their keys: their editor windows,
// the vocabulary trees that show them, their load at start-up, their reload
// after the server reports changes, the opening of a reference's editor
// window with the server's edit bracket and Ctrl+Ins on a reference's combo
// box. The client owns one; the start-up loader registers into it and the
// end of the session clears it.
#include "foundation/TZVocItemData.h"
#include "foundation/ZEditModes.h"
#include "patient_card/TZRefUserID.h"
#include "platform/core/TZResult.h"
#include <QHash>
#include <Qt>
#include <functional>

class QWidget;
class TZCheckedVocTree;
class TZRefUser;
class TZSession;
class TZSysInfo;

// The editor window of a reference (the reference windows and the district
// registries window implement it). ZLoadRefUser is what the window did on
// its message 1029: load the reference in the mode; ZShowModal then shows it
// modally with the given form hidden (none: nothing to hide) and returns
// the modal result. ZTell shows the user, before the load, why the
// reference opens only for viewing.
class IZRefUserEditor
{
public:
    virtual ~IZRefUserEditor() = default;
    virtual void ZTell(const TZResult &ANotes) = 0;
    virtual void ZLoadRefUser(TZRefUser &ARefUser, TZMode AMode) = 0;
    virtual int ZShowModal(QWidget *AFormToHide) = 0;
};

// An open window that shows rows of the references: told once before and
// once after they are read again, by whatever road (a window that asks the
// server for changes, a reference window's Ok or "Отмена", a save), so that
// it can compare what it showed with what the codes name now.
class IZRefReloadWatcher
{
public:
    virtual ~IZRefReloadWatcher() = default;
    virtual void ZBeforeReload() = 0;
    virtual void ZAfterReload() = 0;
};

// Called after a reference was applied and reloaded, so that the vocabulary
// trees built from it are built again.
using TZRefUserReloaded = std::function<void(TZRefUser &)>;

class TZRefUsers
{
public:
    TZRefUsers() = default;
    TZRefUsers(const TZRefUsers &) = delete;
    TZRefUsers &operator=(const TZRefUsers &) = delete;

    void SetRefUser(TZRefUserID AID, TZRefUser *ARefUser);
    // The reference by its key; null when the session has none.
    TZRefUser *RefUser(TZRefUserID AID) const;
    // The caption of an item of a reference; empty when the session has no
    // such reference.
    QString ItemCaption(TZRefUserID AID, qint32 ACode) const;
    void SetEditor(const TZRefUser *ARefUser, IZRefUserEditor *AEditor);
    IZRefUserEditor *Editor(const TZRefUser *ARefUser) const;
    // A vocabulary tree that shows the items of a reference (the
    // settlements, the observing institutions, the treating doctors) with
    // its own code visibility; it is loaded again whenever the reference's
    // rows are.
    void SetTree(TZRefUserID AID, TZCheckedVocTree *ATree, TZTypeVisibleId ATypeVisibleId);
    // Set by the vocabulary host forms; the reference windows run it.
    void SetReloaded(TZRefUserReloaded AHandler);
    void Reloaded(TZRefUser &ARefUser) const;
    // Forgets every reference, editor, tree and the reload handler (end of
    // the session).
    void Clear();
    // A window follows the reloads while it is open; following them changes
    // none of the references.
    void Watch(IZRefReloadWatcher *AWatcher) const;
    void Unwatch(IZRefReloadWatcher *AWatcher) const;

    // Reads the rows of every reference, makes their item texts with the
    // user's code visibility and loads their trees (start-up and options
    // change).
    void Load(const TZSession &ASession);
    // The references fill the combo boxes registered on them.
    void FillComboBoxes() const;
    // All rows read again, item texts with the visibility, combo boxes and
    // trees refilled.
    void Reload(TZRefUser &ARefUser, TZTypeVisibleId ATypeVisibleId) const;
    // Bit n of the mask: reference n changed on the server. Reference 11
    // shows its codes as numbers. The districts of the local registry of
    // the system data go with reference 2.
    void ReloadChanged(qint32 AMask, TZTypeVisibleId ATypeVisibleId, const TZSysInfo *ASysInfo) const;
    // Sends the pending changes of a reference's window. Taken: the
    // reference and every list built from it are read again (see
    // ReloadAll), so that each window offers what is stored the next time it
    // is looked at. Refused: the window's rows are what is stored (see
    // TZRefUser::ZApplyUpdatesRU).
    TZResult Apply(TZRefUser &ARefUser, const TZSession &ASession) const;
    // While the watchers are told of the reload that follows an Apply:
    // whether the row of the code is one the user changed in that window
    // (the window showed it to him as he left it).
    bool IsOwnChange(TZRefUserID AID, qint32 ACode) const;
    // Asks the server which references changed since the session read them
    // or was last told (the reference whose editor closed, 0 for none) and
    // reloads them as ReloadChanged does; True when any changed.
    bool ReloadChangesOf(const TZSession &ASession, qint32 ARefNumber) const;

    // Opens the reference's editor; True when the reference changed (OK, or
    // changes the server reports afterwards).
    bool Show(TZSession &ASession, TZRefUser &ARefUser, TZMode AMode, QWidget *AForm) const;
    // Ctrl+Ins on a control of the reference: kind 1 views it, kind 2 edits
    // it without deleting; a combo box keeps its selected code.
    void KeyDown(TZSession &ASession, TZRefUser &ARefUser, qint32 AKind, QWidget *ASender, QWidget *AForm, int AKey,
                 Qt::KeyboardModifiers AShift) const;

private:
    struct TTree
    {
        TZCheckedVocTree *Tree;
        TZTypeVisibleId Visibility;
    };

    class TReloading;

    void LoadTreesOf(TZRefUserID AID) const;
    void LoadLocAreas(TZTypeVisibleId ATypeVisibleId, const TZSysInfo *ASysInfo) const;
    // The one cache of a reference refreshed: its rows, item texts, combo
    // boxes and trees; with the districts, the own registry's districts; then
    // the reload handler (the drugs' vocabulary).
    void ReloadAll(TZRefUserID AID, TZTypeVisibleId AUserVisibility, const TZSysInfo *ASysInfo) const;

    QHash<TZRefUserID, TZRefUser *> FRefUsers;
    QHash<const TZRefUser *, IZRefUserEditor *> FEditors;
    QMultiHash<TZRefUserID, TTree> FTrees;
    TZRefUserReloaded FReloaded;
    mutable QList<IZRefReloadWatcher *> FWatchers;
    mutable int FReloadDepth = 0;
    // The references and codes of the Apply under way.
    mutable QList<TZRefUserID> FOwnRefs;
    mutable QList<qint32> FOwnCodes;
};
