#pragma once
// The reference rows a window's fields show, compared with what their codes
// name once the references are read again. Another user may change a
// reference while a card is open (rename a row, delete it and give its code
// to a new one); the window learns of it whenever the references reload, by
// whatever road (a reference window left by Ok or "Отмена", a save's question
// for changes). Before a save one message names every field that holds a row
// changed since the field showed it; from then on the new names count as
// shown, so that nothing is stored under a row the clerk was not told of.
#include "patient_card/TZRefUsers.h"
#include "platform/core/TZResult.h"
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TZCDSInfo;
class TZFRoot_;

// A reference field: the column of a card table that stores its code, the
// section and the field that show it, and the name the window shows for a
// code (empty for none).
struct TZCardRefColumn
{
    TZCDSInfo *Table = nullptr;
    QString Column;
    QString Section;
    QString Field;
    std::function<QString(qint32)> Name;
    // The code the control of an open editor holds when it is not the code
    // of the edited row (none: no editor open, or the control holds the
    // row's code).
    std::function<std::optional<qint32>()> Control = {};
    // Where the clerk chooses another row now; empty when the field is
    // closed to him.
    std::function<QString()> Where = {};
};

// The Control of an editor's field: the code AShown gives (none for
// nothing chosen) while the editor is open to add, or open to edit and the
// code is not the one the current row of the table holds in the column.
std::function<std::optional<qint32>()> ZEditorControl(const TZFRoot_ *AEditor,
                                                      std::function<std::optional<qint32>()> AShown,
                                                      const TZCDSInfo *ATable, const QString &AColumn);

// The insurer of the identification row, which the identification window
// chooses: with that window's control while it is open, and where the clerk
// chooses it.
TZCardRefColumn ZPolicyCompanyColumn(TZCDSInfo *AId, const TZRefUsers *ARefUsers,
                                     std::function<std::optional<qint32>()> AControl, const QString &AWhere);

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
    // holds a code whose row changed after the field showed it (a field
    // emptied because its row is gone counts as holding it). What the
    // message named counts as shown from then on.
    TZResult Tell();

    // The codes a save would store in the column: those of added rows, those
    // the clerk changed in stored rows, and the one an open editor's control
    // holds.
    static QList<qint32> Held(const TZCardRefColumn &AColumn);

private:
    struct TChange
    {
        QString Shown;
        QString Now;
        // Of a row gone: the codes its column held after the reload, so that
        // a field it emptied is told until the clerk chooses another row
        // there, whatever the column's other rows hold.
        QList<qint32> HeldAfter;
    };
    using TKey = std::pair<int, qint32>; // the column's index and the code

    QList<TZCardRefColumn> FColumns;
    QString FUnsaved;
    std::function<void()> FShowAgain;
    const TZRefUsers *FRefUsers = nullptr;
    // The names shown before the reload under way.
    QHash<TKey, QString> FBefore;
    // The rows changed since their fields showed them, not yet told.
    QHash<TKey, TChange> FChanged;
};
