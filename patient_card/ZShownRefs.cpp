#include "patient_card/ZShownRefs.h"
#include "foundation/TZFRoot.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/TZCDSInfo.h"
#include <algorithm>

namespace {

// A code the row holds that a save would store: any of an added row, one
// the clerk changed in a stored row.
std::optional<qint32> SetCode(const TClientDataSet &ADataSet, const TField &AField)
{
    const TUpdateStatus status = ADataSet.UpdateStatus();
    if (AField.IsNull() || (status != usInserted && status != usModified))
        return std::nullopt;
    if (status == usModified && AField.OldValue() == AField.Value())
        return std::nullopt;
    return AField.AsInteger();
}

// The rows of the table, whatever an editor's narrowing shows; the table
// left on its row. A table in the middle of an edit is left alone: its
// editor's control holds what the clerk set.
void AddSetCodes(const TZCardRefColumn &AColumn, QList<qint32> &ACodes)
{
    TClientDataSet *ds = AColumn.Table ? AColumn.Table->CDS() : nullptr;
    const TField *field = ds && ds->Active() && ds->State() == dsBrowse ? ds->FindField(AColumn.Column) : nullptr;
    if (!field)
        return;
    const TZFilterText every(ds, QString());
    const TBookmark mark = ds->GetBookmark();
    for (bool found = ds->FindFirst(); found; found = ds->FindNext())
        if (const std::optional<qint32> code = SetCode(*ds, *field); code && !ACodes.contains(*code))
            ACodes.append(*code);
    ds->GotoBookmark(mark);
}

QString ChangeLine(const TZCardRefColumn &AColumn, const QString &AShown, const QString &ANow)
{
    const QString now = ANow.isEmpty() ? QStringLiteral("строка удалена") : QStringLiteral("теперь \"%1\"").arg(ANow);
    const QString where = AColumn.Where ? AColumn.Where() : QString();
    return QStringLiteral("- %1, графа \"%2\": было \"%3\", %4 (%5).")
        .arg(AColumn.Section, AColumn.Field, AShown, now,
             where.isEmpty() ? QStringLiteral("графа закрыта для правки") : QStringLiteral("выбирается ") + where);
}

// A row gone whose field the clerk has not filled with another row since
// the reload (another row of a section may hold other codes all along).
bool NoneChosenSince(const QString &ANow, const QList<qint32> &AHeldAfter, const QList<qint32> &AHeld)
{
    return ANow.isEmpty()
           && std::all_of(AHeld.begin(), AHeld.end(), [&](qint32 code) { return AHeldAfter.contains(code); });
}

} // namespace

std::function<std::optional<qint32>()> ZEditorControl(const TZFRoot_ *AEditor,
                                                      std::function<std::optional<qint32>()> AShown,
                                                      const TZCDSInfo *ATable, const QString &AColumn)
{
    return [AEditor, AShown = std::move(AShown), ATable, AColumn]() -> std::optional<qint32> {
        const TZMode mode = AEditor->Mode();
        if (AEditor->ModalResult() != mrNone || (mode != mdADD && mode != mdEDIT))
            return std::nullopt;
        const std::optional<qint32> code = AShown();
        if (!code || mode == mdADD)
            return code;
        const TClientDataSet *ds = ATable ? ATable->CDS() : nullptr;
        const TField *field = ds && ds->Active() && !ds->IsEmpty() ? ds->FindField(AColumn) : nullptr;
        if (field && !field->IsNull() && field->AsInteger() == *code)
            return std::nullopt;
        return code;
    };
}

TZCardRefColumn ZPolicyCompanyColumn(TZCDSInfo *AId, const TZRefUsers *ARefUsers,
                                     std::function<std::optional<qint32>()> AControl, const QString &AWhere)
{
    return {AId,
            QStringLiteral("PolicyCompanyCD"),
            QStringLiteral("Идентификационные данные"),
            QStringLiteral("3. Страховой полис, кем выдан"),
            [ARefUsers](qint32 ACode) {
                return ARefUsers ? ARefUsers->ItemCaption(TZRefUserID::InsuranceCompanies, ACode) : QString();
            },
            std::move(AControl),
            [AWhere] { return AWhere; }};
}

TZShownRefs::TZShownRefs(QList<TZCardRefColumn> AColumns, QString AUnsaved, std::function<void()> AShowAgain)
    : FColumns(std::move(AColumns)), FUnsaved(std::move(AUnsaved)), FShowAgain(std::move(AShowAgain))
{}

TZShownRefs::~TZShownRefs()
{
    Stop();
}

void TZShownRefs::Follow(const TZRefUsers *ARefUsers)
{
    Stop();
    FBefore.clear();
    FChanged.clear();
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
    AddSetCodes(AColumn, codes);
    if (const std::optional<qint32> control = AColumn.Control ? AColumn.Control() : std::nullopt;
        control && !codes.contains(*control))
        codes.append(*control);
    return codes;
}

void TZShownRefs::ZBeforeReload()
{
    FBefore.clear();
    for (int i = 0; i < FColumns.size(); ++i)
        for (const qint32 code : Held(FColumns[i]))
            if (const QString name = FColumns[i].Name(code); !name.isEmpty())
                FBefore.insert({i, code}, name);
}

// A row renamed twice keeps the name first shown; one renamed back is as
// shown.
void TZShownRefs::ZAfterReload()
{
    for (auto it = FBefore.constBegin(); it != FBefore.constEnd(); ++it) {
        const QString shown = FChanged.contains(it.key()) ? FChanged.value(it.key()).Shown : it.value();
        const TZCardRefColumn &column = FColumns[it.key().first];
        const QString now = column.Name(it.key().second);
        if (now == shown)
            FChanged.remove(it.key());
        else
            FChanged.insert(it.key(), {shown, now, now.isEmpty() ? Held(column) : QList<qint32>()});
    }
    FBefore.clear();
    if (FShowAgain)
        FShowAgain();
}

TZResult TZShownRefs::Tell()
{
    QStringList lines;
    for (int i = 0; i < FColumns.size(); ++i) {
        // The rows the field holds (a code of none, such as a cleared
        // settlement's 0, is no row).
        QList<qint32> held = Held(FColumns[i]);
        held.removeIf([&](qint32 code) { return !FChanged.contains({i, code}) && FColumns[i].Name(code).isEmpty(); });
        QList<qint32> codes;
        for (auto it = FChanged.constBegin(); it != FChanged.constEnd(); ++it)
            if (it.key().first == i
                && (held.contains(it.key().second) || NoneChosenSince(it.value().Now, it.value().HeldAfter, held)))
                codes.append(it.key().second);
        std::sort(codes.begin(), codes.end());
        for (const qint32 code : codes) {
            const TChange &change = FChanged[{i, code}];
            lines << ChangeLine(FColumns[i], change.Shown, change.Now);
        }
    }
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
