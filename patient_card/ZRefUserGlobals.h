#pragma once
// The global routines of the user references: the references of the
// session by number, their reload after the server reports changes, the
// opening of a reference's editor window with the server's edit bracket,
// Ctrl+Ins on a reference's combo box, and the territory code of the
// registry's region.
#include "foundation/CommDX.h"
#include "foundation/TZVocItemData.h"
#include "patient_card/TZRefUserID.h"
#include <QString>
#include <Qt>

class TZSession;
class TZSysInfo;

class QWidget;
class TZCheckedVocTree;
class TZRefUser;
class TZVocTree;

// The editor window of a reference (the reference windows and the district
// registries window implement it). ZLoadRefUser is what the window did on
// its message 1029: load the reference in the mode; ZShowModal then shows it
// modally with the given form hidden (none: nothing to hide) and returns
// the modal result.
class IZRefUserEditor
{
public:
    virtual ~IZRefUserEditor() = default;
    virtual void ZLoadRefUser(TZRefUser &ARefUser, TZMode AMode) = 0;
    virtual int ZShowModal(QWidget *AFormToHide) = 0;
};

// ---- the references of the session, set by the start-up loader.
void ZSetRefUser(TZRefUserID AID, TZRefUser *ARefUser);
TZRefUser *ZRefUser(TZRefUserID AID);
void ZSetRefUserEditor(const TZRefUser *ARefUser, IZRefUserEditor *AEditor);
IZRefUserEditor *ZRefUserEditor(const TZRefUser *ARefUser);
// A vocabulary tree that shows the items of a reference (the settlements,
// the observing institutions, the treating doctors) with its own code
// visibility; it is loaded again whenever the reference's rows are.
void ZSetRefUserTree(TZRefUserID AID, TZCheckedVocTree *ATree, TZTypeVisibleId ATypeVisibleId);
// Forgets every reference, editor and tree (end of the session).
void ZClearRefUsers();

// Reads the rows of every reference of the session, makes their item
// texts with the user's code visibility and loads their trees (start-up
// and options change).
void ZLoadRefUsers(const TZSession &ASession);
// The references fill the combo boxes registered on them.
void ZFillRefUserComboBoxes();
// All rows read again, item texts with the visibility, combo boxes and
// trees refilled.
void ZReloadRefUser(TZRefUser *ARefUser, TZTypeVisibleId ATypeVisibleId);
// Bit n of the mask: reference n changed on the server. Reference 11 shows
// its codes as numbers.
// The districts of the local registry of the system data go with reference 2.
void ZReloadChangedRefUsers(qint32 AMask, TZTypeVisibleId ATypeVisibleId, const TZSysInfo *ASysInfo);

// The mode a reference may be opened in by this user in this database.
TZMode ZRefUserMode(const TZRefUser &ARefUser, TZMode AMode, bool AIsBasicLocDB, bool AIsAdminLogin);
// Opens the reference's editor; True when the reference changed (OK, or
// changes the server reports afterwards).
bool ZShowRefUser(TZSession &ASession, TZRefUser *ARefUser, TZMode AMode, QWidget *AForm);
// Ctrl+Ins on a control of the reference: kind 1 views it, kind 2 edits
// it without deleting; a combo box keeps its selected code.
void ZRefUser_KeyDown(TZSession &ASession, TZRefUser *ARefUser, qint32 AKind, QWidget *ASender, QWidget *AForm,
                      int AKey, Qt::KeyboardModifiers AShift);

// Finds the territory code of the session's region (its system data's) in
// the regions vocabulary: the session's MedStat_TerrCdAsStr, empty when the
// region has no item.
void ZLoad_MedStat_TerrCd(TZSession &ASession, const TZVocTree &AVocRegion);
