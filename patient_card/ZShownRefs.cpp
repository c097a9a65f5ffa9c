/*
 * Catches user-reference rows renamed or deleted while a card window held their codes, and turns
 * them into a refused save that names each change. ZBeforeReload records the names of the codes
 * held by rows and open controls. ZAfterReload compares those with the reloaded names and keeps
 * the differences in FChanged, along with the controls and saved rows a deleted row left empty.
 * Tell reports the changes that still matter and empties FChanged. ClearTold then blanks the
 * deleted codes out of the rows.
 */
#include "patient_card/ZShownRefs.h"
#include "foundation/TZFRoot.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/TZCDSInfo.h"
#include <QComboBox>
#include <QObject>
#include <algorithm>

namespace {

// A code the row holds that a save would store: any of an added row, one
// the clerk changed in a stored row.
std::optional<qint32> SetCode(const TClientDataSet &ADataSet, const TField &AField)
{
    // Unchanged rows and null fields give nothing. A modified row counts only if this field
    // differs from what was loaded: OldValue 5 with Value 7 gives 7, while 7 with 7 gives none.
    const TUpdateStatus status = ADataSet.UpdateStatus();
    if (AField.IsNull() || (status != usInserted && status != usModified))
        return std::nullopt;
    if (status == usModified && AField.OldValue() == AField.Value())
        return std::nullopt;
    return AField.AsInteger();
}

// The dataset of the column and its field while the table is browsed; a
// table in the middle of an edit is left alone: its editor's control holds
// what the clerk set.
std::pair<TClientDataSet *, TField *> BrowsedColumn(const TZCardRefColumn &AColumn)
{
    TClientDataSet *ds = AColumn.Table ? AColumn.Table->CDS() : nullptr;
    // An inactive table, or one in any state other than browse, gives a null field, and callers
    // then do nothing.
    TField *field = ds && ds->Active() && ds->State() == dsBrowse ? ds->FindField(AColumn.Column) : nullptr;
    return {ds, field};
}

// Runs AStep on every row of the column's table, whatever an editor's
// narrowing shows; the table is left on its row.
void ForEveryRow(const TZCardRefColumn &AColumn, const std::function<void(TClientDataSet &, TField &)> &AStep)
{
    const auto [ds, field] = BrowsedColumn(AColumn);
    if (!field)
        return;
    // The empty filter object lives through the whole loop, so FindFirst and FindNext walk every
    // row. The bookmark taken after it returns the table to the row it was on.
    const TZFilterText every(ds, QString());
    const TBookmark mark = ds->GetBookmark();
    for (bool found = ds->FindFirst(); found; found = ds->FindNext())
        AStep(*ds, *field);
    ds->GotoBookmark(mark);
}

// Whether the window is open to add or edit; a window in the middle of
// closing by Ok is still shown.
bool IsOpen(const TZFRoot_ *AEditor)
{
    const TZMode mode = AEditor ? AEditor->Mode() : mdNONE;
    // A null editor gives mdNONE, so the mode test fails before the editor itself is touched.
    return (mode == mdADD || mode == mdEDIT) && (AEditor->ModalResult() == mrNone || AEditor->isVisible());
}

QString ChangeLine(const TZCardRefColumn &AColumn, const QString &AShown, const QString &ANow)
{
    // For example, shown "X", an empty now and no Where give: graph "Field": было "X", строка
    // удалена (графа закрыта для правки).
    const QString now = ANow.isEmpty() ? QStringLiteral("строка удалена") : QStringLiteral("теперь \"%1\"").arg(ANow);
    const QString where = AColumn.Where ? AColumn.Where() : QString();
    return QStringLiteral("- %1, графа \"%2\": было \"%3\", %4 (%5).")
        .arg(AColumn.Section, AColumn.Field, AShown, now,
             where.isEmpty() ? QStringLiteral("графа закрыта для правки") : QStringLiteral("выбирается ") + where);
}

} // namespace

std::optional<qint32> ZEditorHeld(const TZRefField &AField, const TZCDSInfo *ATable, const QString &AColumn)
{
    const TZMode mode = AField.Editor ? AField.Editor->Mode() : mdNONE;
    // A window that is closing, or not in add or edit mode, holds nothing. A field with no editor
    // falls through with mdNONE and returns its shown code unchanged.
    if (AField.Editor && (AField.Editor->ModalResult() != mrNone || (mode != mdADD && mode != mdEDIT)))
        return std::nullopt;
    const std::optional<qint32> code = AField.Shown();
    if (!code || mode != mdEDIT)
        return code;
    const TClientDataSet *ds = ATable ? ATable->CDS() : nullptr;
    const TField *field = ds && ds->Active() && !ds->IsEmpty() ? ds->FindField(AColumn) : nullptr;
    // In edit mode, a shown code equal to the current row's stored value is what the row already
    // has, so it is not counted as a new code.
    if (field && !field->IsNull() && field->AsInteger() == *code)
        return std::nullopt;
    return code;
}

TZCardRefColumn ZPolicyCompanyColumn(TZCDSInfo *AId, const TZRefUsers *ARefUsers, QList<TZRefField> AFields,
                                     const QString &AWhere)
{
    // None is a null variant, so ClearTold sets a deleted company to null. Where always returns
    // the AWhere given here.
    return {AId,
            QStringLiteral("PolicyCompanyCD"),
            QStringLiteral("Идентификационные данные"),
            QStringLiteral("3. Страховой полис, кем выдан"),
            TZRefUserID::InsuranceCompanies,
            [ARefUsers](qint32 ACode) {
                return ARefUsers ? ARefUsers->ItemCaption(TZRefUserID::InsuranceCompanies, ACode) : QString();
            },
            std::move(AFields),
            [AWhere] { return AWhere; },
            QVariant()};
}

TZShownRefs::TZShownRefs(QList<TZCardRefColumn> AColumns, QString AUnsaved, std::function<void()> AShowAgain)
    : FColumns(std::move(AColumns)),
      FUnsaved(std::move(AUnsaved)),
      FShowAgain(std::move(AShowAgain)),
      FContext(std::make_unique<QObject>())
{
    // Each combo among the fields reports its picks to Picked. The connections are bound to
    // FContext and end with it.
    for (const TZCardRefColumn &column : std::as_const(FColumns))
        for (const TZRefField &field : column.Fields)
            if (const auto *combo = qobject_cast<const QComboBox *>(field.Control))
                QObject::connect(combo, &QComboBox::activated, FContext.get(), [this, combo] { Picked(combo); });
}

TZShownRefs::~TZShownRefs()
{
    // Unwatches the references so they no longer call an object being destroyed.
    Stop();
}

void TZShownRefs::Follow(const TZRefUsers *ARefUsers)
{
    // Unwatches the previous references and drops every change and told code gathered against
    // them. A null ARefUsers leaves nothing watched.
    Stop();
    FBefore.clear();
    FShownBefore.clear();
    FChanged.clear();
    FTold.clear();
    FRefUsers = ARefUsers;
    if (FRefUsers)
        FRefUsers->Watch(this);
}

void TZShownRefs::Stop()
{
    if (FRefUsers)
        FRefUsers->Unwatch(this);
    FRefUsers = nullptr;
}

QList<qint32> TZShownRefs::Held(const TZCardRefColumn &AColumn)
{
    QList<qint32> codes;
    ForEveryRow(AColumn, [&](const TClientDataSet &ds, const TField &field) {
        // Codes come first from the rows, then from the editors' controls, and each code appears
        // once. For example, a row and an edit control both holding 12 give [12].
        if (const std::optional<qint32> code = SetCode(ds, field); code && !codes.contains(*code))
            codes.append(*code);
    });
    for (const TZRefField &field : AColumn.Fields)
        if (const std::optional<qint32> code = ZEditorHeld(field, AColumn.Table, AColumn.Column);
            code && !codes.contains(*code))
            codes.append(*code);
    return codes;
}

void TZShownRefs::ZBeforeReload()
{
    FBefore.clear();
    FShownBefore.clear();
    for (int i = 0; i < FColumns.size(); ++i) {
        const TZCardRefColumn &column = FColumns[i];
        // Only codes that have a name are kept, so a code already missing from the reference
        // before the reload is never reported.
        for (const qint32 code : Held(column))
            if (const QString name = column.Name(code); !name.isEmpty())
                FBefore.insert({i, code}, name);
        // The code shown by each open editor's control is keyed by column and field index, so that
        // AddPlaces can find the controls that showed a deleted row.
        for (int j = 0; j < column.Fields.size(); ++j)
            if (const std::optional<qint32> code =
                    IsOpen(column.Fields[j].Editor) ? column.Fields[j].Shown() : std::nullopt)
                FShownBefore.insert({i, j}, *code);
    }
}

// A row renamed twice keeps the name first shown; one renamed back is as
// shown; one the user renamed himself in the reference's window has been
// shown to him.
void TZShownRefs::ZAfterReload()
{
    for (auto it = FBefore.constBegin(); it != FBefore.constEnd(); ++it) {
        const TZCardRefColumn &column = FColumns[it.key().first];
        // If "A" is renamed to "B" and then back to "A", the second reload takes shown "A" from
        // FChanged, finds now "A" and drops the change.
        const QString shown = FChanged.contains(it.key()) ? FChanged.value(it.key()).Shown : it.value();
        const QString now = column.Name(it.key().second);
        if (now == shown || (!now.isEmpty() && FRefUsers && FRefUsers->IsOwnChange(column.Ref, it.key().second))) {
            FChanged.remove(it.key());
            continue;
        }
        TChange &change = FChanged[it.key()];
        change.Shown = shown;
        change.Now = now;
        // Only a deleted row needs places, because a renamed row still shows a name in every
        // control.
        if (now.isEmpty())
            AddPlaces(it.key(), change);
    }
    FBefore.clear();
    FShownBefore.clear();
    // FShowAgain runs only after both maps are emptied.
    if (FShowAgain)
        FShowAgain();
}

// The open controls that showed the row gone and show none now.
void TZShownRefs::AddPlaces(const TKey &AKey, TChange &AChange)
{
    const TZCardRefColumn &column = FColumns[AKey.first];
    for (auto it = FShownBefore.constBegin(); it != FShownBefore.constEnd(); ++it) {
        if (it.key().first != AKey.first || it.value() != AKey.second)
            continue;
        const TZRefField &field = column.Fields[it.key().second];
        const TClientDataSet *ds = column.Table ? column.Table->CDS() : nullptr;
        // The editor is non-null here, because FShownBefore only holds fields whose editor was
        // open. An edit window's row is the table's current one. An add window gets 0, and its row
        // is taken when it closes by Ok.
        const TBookmark row = field.Editor->Mode() == mdEDIT && ds ? ds->GetBookmark() : 0;
        const TPlace place{field.Editor, it.key().second, true, row};
        // A control that no longer shows empty is not a place, and duplicate places are skipped.
        if (IsEmpty(column, place).value_or(false) && !AChange.Places.contains(place)) {
            AChange.Places.append(place);
            FollowClosing(field.Editor);
        }
    }
}

void TZShownRefs::FollowClosing(const TZFRoot_ *AEditor)
{
    // There is one connection per editor, however many places that editor has.
    if (FFollowed.contains(AEditor))
        return;
    FFollowed.insert(AEditor);
    QObject::connect(AEditor, &QDialog::finished, FContext.get(),
                     [this, AEditor](int AResult) { Closed(AEditor, AResult); });
}

// A window left by Ok stored its control in its row (a new row is the
// table's current one as it closes); one cancelled stored nothing.
void TZShownRefs::Closed(const TZFRoot_ *AEditor, int AResult)
{
    for (auto it = FChanged.begin(); it != FChanged.end(); ++it) {
        const TZCardRefColumn &column = FColumns[it.key().first];
        const TClientDataSet *ds = column.Table ? column.Table->CDS() : nullptr;
        QList<TPlace> &places = it->Places;
        for (TPlace &place : places)
            if (place.Editor == AEditor && place.Open && AResult == mrOk) {
                place.Open = false;
                if (place.Row == 0 && ds && ds->Active())
                    place.Row = ds->GetBookmark();
            }
        places.removeIf([&](const TPlace &place) { return place.Editor == AEditor && place.Open; });
    }
}

std::optional<bool> TZShownRefs::IsEmpty(const TZCardRefColumn &AColumn, const TPlace &APlace) const
{
    std::optional<qint32> code;
    if (APlace.Open) {
        code = AColumn.Fields[APlace.Field].Shown();
    } else {
        // A closed place is its saved row, looked up by bookmark with the filter cleared. If the
        // table is not being browsed or the row is gone, no answer is given, and callers read that
        // as not empty.
        const auto [ds, field] = BrowsedColumn(AColumn);
        if (!field)
            return std::nullopt;
        const TZFilterText every(ds, QString());
        const TBookmark mark = ds->GetBookmark();
        const bool found = ds->GotoBookmark(APlace.Row);
        if (found && !field->IsNull())
            code = field->AsInteger();
        ds->GotoBookmark(mark);
        if (!found)
            return std::nullopt;
    }
    // True when nothing is shown, or when the shown code's name is empty because its row was
    // deleted.
    return !code || AColumn.Name(*code).isEmpty();
}

bool TZShownRefs::IsTold(int AColumn, qint32 ACode, const TChange &AChange, const QList<qint32> &AHeld) const
{
    // A change is told while any row or editor still holds its code. A deleted row's change is
    // also told while one of its places still shows empty.
    if (AHeld.contains(ACode))
        return true;
    return AChange.Now.isEmpty() && std::any_of(AChange.Places.begin(), AChange.Places.end(), [&](const TPlace &p) {
               return IsEmpty(FColumns[AColumn], p).value_or(false);
           });
}

TZResult TZShownRefs::Tell()
{
    QStringList lines;
    FTold.clear();
    for (int i = 0; i < FColumns.size(); ++i) {
        const QList<qint32> held = Held(FColumns[i]);
        QList<qint32> codes;
        for (auto it = FChanged.constBegin(); it != FChanged.constEnd(); ++it)
            if (it.key().first == i && IsTold(i, it.key().second, it.value(), held))
                codes.append(it.key().second);
        // Codes are sorted ascending, which gives the lines a fixed order within each column.
        // Columns follow FColumns' order.
        std::sort(codes.begin(), codes.end());
        for (const qint32 code : codes) {
            const TChange &change = FChanged[{i, code}];
            lines << ChangeLine(FColumns[i], change.Shown, change.Now);
            // Only deleted rows go to FTold. Renamed rows are saved as they now show.
            if (change.Now.isEmpty())
                FTold.append({i, code});
        }
    }
    // Changes that were not told are dropped along with the rest, so a second Ok with no reload in
    // between returns an empty result.
    FChanged.clear();
    if (lines.isEmpty())
        return {};
    return TZResult::Refused(
        QStringLiteral("Строки справочников, показанные в графах, изменились, пока окно было открыто:\r\n%1\r\n%2 "
                       "Графы показывают новые названия; проверьте их. Если они верны, нажмите Ok еще раз: "
                       "будет сохранено то, что показано теперь.")
            .arg(lines.join(QStringLiteral("\r\n")), FUnsaved),
        TZNote::nkError);
}

bool TZShownRefs::ClearTold()
{
    bool cleared = false;
    for (const TKey &told : std::as_const(FTold)) {
        const TZCardRefColumn &column = FColumns[told.first];
        ForEveryRow(column, [&](TClientDataSet &ds, TField &field) {
            // nullopt never equals the told code, so a row whose edit did not set this code is
            // left as it is.
            if (SetCode(ds, field) != told.second)
                return;
            // Each matching row is edited and posted in turn with the column's None value.
            ds.Edit();
            field.SetValue(column.None);
            ds.Post();
            cleared = true;
        });
    }
    // FTold is cleared whether or not any row changed. The result says whether any row was
    // rewritten.
    FTold.clear();
    return cleared;
}

QStringList TZShownRefs::GoneFrom(const QString &AColumn) const
{
    QStringList names;
    for (auto it = FChanged.constBegin(); it != FChanged.constEnd(); ++it) {
        const TZCardRefColumn &column = FColumns[it.key().first];
        // Held is recomputed for each entry, so a deleted row is named only while it is still
        // told.
        if (column.Column == AColumn && it->Now.isEmpty() && IsTold(it.key().first, it.key().second, *it, Held(column)))
            names << it->Shown;
    }
    return names;
}

void TZShownRefs::Picked(const QWidget *AControl)
{
    for (int i = 0; i < FColumns.size(); ++i)
        for (const TZRefField &field : FColumns[i].Fields)
            if (field.Control == AControl)
                if (const std::optional<qint32> code = field.Shown();
                    code && FChanged.contains({i, *code}) && !FChanged.value({i, *code}).Now.isEmpty())
                    FChanged.remove({i, *code});
}
