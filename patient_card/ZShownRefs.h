#pragma once
// The reference rows a window's fields show, compared with what their codes
// name once the references are read again. Another user may change a
// reference while a card is open (rename a row, delete it and give its code
// to a new one); the window learns of it whenever the references reload, by
// whatever road (a reference window left by Ok or "Отмена", a save's question
// for changes). Before a save one message names every field that holds a row
// changed since the field showed it; from then on the new names count as
// shown, and the rows told gone are cleared from what the save stores, so
// that the next save stores what the window shows. What the user changed
// himself in a reference window, and a row he picks again after a reload,
// count as shown.
#include "patient_card/TZRefUsers.h"
#include "platform/core/TZResult.h"
#include "platform/dataset/ClientDataSet.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;
class TZCDSInfo;
class TZFRoot_;

// A control of a window that chooses a reference column's code: the window,
// the code the control shows (none for nothing chosen) and the control
// itself (a combo box is followed by itself; the window of another control
// calls TZShownRefs::Picked after a choice).
struct TZRefField
{
    const TZFRoot_ *Editor = nullptr;
    std::function<std::optional<qint32>()> Shown;
    const QWidget *Control = nullptr;
};

// A reference field: the column of a card table that stores its code, the
// section and the field that show it, the reference its codes name, and the
// name the window shows for a code (empty for none).
struct TZCardRefColumn
{
    TZCDSInfo *Table = nullptr;
    QString Column;
    QString Section;
    QString Field;
    TZRefUserID Ref = TZRefUserID::InsuranceCompanies;
    std::function<QString(qint32)> Name;
    // The controls of open windows that choose the column's code.
    QList<TZRefField> Fields = {};
    // Where the clerk chooses another row now; empty when the field is
    // closed to him.
    std::function<QString()> Where = {};
    // What a save stores for nothing chosen.
    QVariant None = -1;
};

// The code the control holds that a save would store: the one it shows
// while its window is open to add, or open to edit and the code is not the
// one the current row of the table holds in the column.
std::optional<qint32> ZEditorHeld(const TZRefField &AField, const TZCDSInfo *ATable, const QString &AColumn);

// The insurer of the identification row, which the identification window
// chooses (with that window's control while it is open), and where the
// clerk chooses it.
TZCardRefColumn ZPolicyCompanyColumn(TZCDSInfo *AId, const TZRefUsers *ARefUsers, QList<TZRefField> AFields,
                                     const QString &AWhere);

class TZShownRefs : public IZRefReloadWatcher
{
public:
    // AUnsaved says what the refusal leaves unsaved ("Карта не сохранена.");
    // AShowAgain brings what does not follow the references by itself (a
    // label, a panel) to what the codes name after a reload.
    TZShownRefs(QList<TZCardRefColumn> AColumns, QString AUnsaved, std::function<void()> AShowAgain = {});
    ~TZShownRefs() override;
    TZShownRefs(const TZShownRefs &) = delete;
    TZShownRefs &operator=(const TZShownRefs &) = delete;

    // Follows the reloads of the references while the window is open;
    // changes recorded before are forgotten.
    void Follow(const TZRefUsers *ARefUsers);
    void Stop();

    void ZBeforeReload() override;
    void ZAfterReload() override;

    // Refused, with one message naming the section, the field, the name
    // shown and the name now (or that the row is gone) of every field that
    // holds a code whose row changed after the field showed it. A row gone
    // is judged at each place it emptied (a row of a section, an open
    // editor's control) until the clerk chooses another row there. What the
    // message named counts as shown from then on.
    TZResult Tell();
    // The codes of the rows the last Tell named gone cleared from every row
    // a save would store, so that the next save stores the emptied fields.
    // Called once a refused save has undone its own writes; True when a row
    // changed.
    bool ClearTold();
    // The names shown of the rows gone, not yet told, that emptied a field
    // of the column (by its name).
    QStringList GoneFrom(const QString &AColumn) const;
    // The clerk picked a row with the control: its new name counts as shown.
    void Picked(const QWidget *AControl);

    // The codes a save would store in the column: those of added rows, those
    // the clerk changed in stored rows, and those open editors' controls
    // hold.
    static QList<qint32> Held(const TZCardRefColumn &AColumn);

private:
    // Where a row gone emptied a field: the control of a window while it is
    // open, then the row the window stored (none yet: the row it adds).
    struct TPlace
    {
        const TZFRoot_ *Editor;
        int Field;
        bool Open;
        TBookmark Row;
        friend bool operator==(const TPlace &, const TPlace &) = default;
    };
    struct TChange
    {
        QString Shown;
        QString Now;
        QList<TPlace> Places;
    };
    using TKey = std::pair<int, qint32>; // the column's index and the code

    bool IsTold(int AColumn, qint32 ACode, const TChange &AChange, const QList<qint32> &AHeld) const;
    // Whether the place holds no row now; none: the place is gone (its
    // window cancelled, its row deleted).
    std::optional<bool> IsEmpty(const TZCardRefColumn &AColumn, const TPlace &APlace) const;
    void AddPlaces(const TKey &AKey, TChange &AChange);
    void FollowClosing(const TZFRoot_ *AEditor);
    void Closed(const TZFRoot_ *AEditor, int AResult);

    QList<TZCardRefColumn> FColumns;
    QString FUnsaved;
    std::function<void()> FShowAgain;
    const TZRefUsers *FRefUsers = nullptr;
    // The names shown before the reload under way, and the codes the open
    // windows' controls showed.
    QHash<TKey, QString> FBefore;
    QHash<std::pair<int, int>, qint32> FShownBefore;
    // The rows changed since their fields showed them, not yet told.
    QHash<TKey, TChange> FChanged;
    QList<TKey> FTold;
    // The owner of the connections to the controls and the windows.
    std::unique_ptr<QObject> FContext;
    QSet<const TZFRoot_ *> FFollowed;
};
