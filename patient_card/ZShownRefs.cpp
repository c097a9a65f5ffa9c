#include "patient_card/ZShownRefs.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/TZCDSInfo.h"

namespace {

struct TShown
{
    const TZCardRefColumn *Column;
    qint32 Code;
    QString Name;
};

bool IsToBeSaved(const TClientDataSet &ADataSet)
{
    const TUpdateStatus status = ADataSet.UpdateStatus();
    return status == usInserted || status == usModified;
}

// The named codes of the rows to be saved, in every row of the table
// whatever an editor's narrowing shows.
void AddShown(const TZCardRefColumn &AColumn, QList<TShown> &AShown)
{
    TClientDataSet *ds = AColumn.Table ? AColumn.Table->CDS() : nullptr;
    const TField *field = ds && ds->Active() ? ds->FindField(AColumn.Column) : nullptr;
    if (!field)
        return;
    const TZFilterText every(ds, QString());
    const TBookmark mark = ds->GetBookmark();
    for (bool found = ds->FindFirst(); found; found = ds->FindNext()) {
        if (!IsToBeSaved(*ds) || field->IsNull())
            continue;
        const qint32 code = field->AsInteger();
        const QString name = AColumn.Name(code);
        if (!name.isEmpty())
            AShown.append({&AColumn, code, name});
    }
    ds->GotoBookmark(mark);
}

QString ChangedText(const TShown &AShown, const QString &ANow)
{
    const QString what =
        ANow.isEmpty()
            ? QStringLiteral("строка справочника \"%1\" удалена другим пользователем.").arg(AShown.Name)
            : QStringLiteral("строка справочника \"%1\" изменена другим пользователем: под ее кодом теперь \"%2\".")
                  .arg(AShown.Name, ANow);
    return QStringLiteral("%1, графа \"%2\": %3\r\nКарта не сохранена. Проверьте графу, выберите ее значение "
                          "заново и сохраните карту.")
        .arg(AShown.Column->Section, AShown.Column->Field, what);
}

} // namespace

TZResult ZCheckShownRefs(const QList<TZCardRefColumn> &AColumns, const std::function<void()> &AReload)
{
    QList<TShown> shown;
    for (const TZCardRefColumn &column : AColumns)
        AddShown(column, shown);
    AReload();
    for (const TShown &s : shown) {
        const QString now = s.Column->Name(s.Code);
        if (now != s.Name)
            return TZResult::Refused(ChangedText(s, now), TZNote::nkError);
    }
    return {};
}
