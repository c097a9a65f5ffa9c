#include "standin_server/VmSrFoldedNames.h"
#include "standin_server/VmSrDatabase.h"

namespace {

bool HasFoldedColumns(sqlite3 *db)
{
    TVmSrQuery column(db, QStringLiteral("SELECT 1 FROM pragma_table_info('Id', 'main') WHERE name = 'FamilyFold'"));
    return column.Step();
}

const QString FoldRow = QStringLiteral("UPDATE Id SET FamilyFold = ZFOLD(NEW.Family), NameFold = ZFOLD(NEW.Name), "
                                       "PatronymicFold = ZFOLD(NEW.Patronymic) WHERE rowid = NEW.rowid;");

} // namespace

const QHash<QString, QString> &ZVmSrFoldedNameColumns()
{
    static const QHash<QString, QString> columns = {{QStringLiteral("FAMILY"), QStringLiteral("FamilyFold")},
                                                    {QStringLiteral("NAME"), QStringLiteral("NameFold")},
                                                    {QStringLiteral("PATRONYMIC"), QStringLiteral("PatronymicFold")}};
    return columns;
}

// A write to a folded column itself is folded over again: the columns
// always hold the names' folded form.
void ZVmSrKeepFoldedNames(sqlite3 *db)
{
    if (!HasFoldedColumns(db))
        return;
    TVmSrQuery(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS Id_FoldInserted AFTER INSERT ON main.Id "
                                  "BEGIN %1 END")
                       .arg(FoldRow))
        .Exec();
    TVmSrQuery(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS Id_FoldUpdated AFTER UPDATE OF Family, Name, "
                                  "Patronymic, FamilyFold, NameFold, PatronymicFold ON main.Id BEGIN %1 END")
                       .arg(FoldRow))
        .Exec();
}

QString ZVmSrColumnsWithoutFolds(sqlite3 *db, const QString &table)
{
    TVmSrQuery columns(db, QStringLiteral("SELECT name FROM pragma_table_info(?1, 'main') ORDER BY cid"));
    columns.Bind(1, table);
    QStringList names;
    while (columns.Step())
        names << columns.Value(0).toString();
    for (const QString &folded : ZVmSrFoldedNameColumns())
        names.removeAll(folded);
    return names.join(QStringLiteral(", "));
}

void ZVmSrUpgradeFoldedNames(TVmSrDatabase &db)
{
    TVmSrTransaction transaction(db);
    if (!HasFoldedColumns(db.Handle()))
        db.ExecScript(QStringLiteral("ALTER TABLE Id ADD COLUMN FamilyFold VARCHAR(24);"
                                     "ALTER TABLE Id ADD COLUMN NameFold VARCHAR(16);"
                                     "ALTER TABLE Id ADD COLUMN PatronymicFold VARCHAR(20);"));
    ZVmSrKeepFoldedNames(db.Handle());
    db.ExecScript(QStringLiteral("UPDATE Id SET FamilyFold = ZFOLD(Family), NameFold = ZFOLD(Name), "
                                 "PatronymicFold = ZFOLD(Patronymic) WHERE FamilyFold IS NOT ZFOLD(Family) "
                                 "OR NameFold IS NOT ZFOLD(Name) OR PatronymicFold IS NOT ZFOLD(Patronymic);"));
    transaction.Commit();
}
