#include "standin_server/VmSrFoldedNames.h"
#include "platform/core/SysUtils.h"
#include "standin_server/VmSrStatementCache.h"
#include <QStringList>
#include <sqlite3.h>

namespace {

void Exec(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    // sqlite3_exec runs every semicolon-separated statement in sql and stops at the first failure.
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw EDatabaseError(QStringLiteral("Не удалось сохранить имена пациентов для поиска: %1").arg(reason));
    }
}

// The columns of a table of the registry, in their order.
QStringList ColumnsOf(sqlite3 *db, const QString &table)
{
    sqlite3_stmt *stmt = nullptr;
    QStringList columns;
    // Quotes in the table name are doubled to keep it one SQL literal; a failed prepare yields an
    // empty list.
    const QByteArray sql = QStringLiteral("SELECT name FROM pragma_table_info('%1', 'main') ORDER BY cid")
                               .arg(QString(table).replace(QLatin1Char('\''), QStringLiteral("''")))
                               .toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return columns;
}

bool HasFoldedColumns(sqlite3 *db)
{
    // Only FamilyFold is checked; its presence is taken to mean all three exist.
    return ColumnsOf(db, QStringLiteral("Id")).contains(QStringLiteral("FamilyFold"));
}

QString FoldRow()
{
    // NEW.rowid selects the very row just inserted or updated.
    return QStringLiteral("UPDATE Id SET FamilyFold = ZFOLD(NEW.Family), NameFold = ZFOLD(NEW.Name), "
                          "PatronymicFold = ZFOLD(NEW.Patronymic) WHERE rowid = NEW.rowid;");
}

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
    // TEMP triggers live with the connection and vanish with it, and IF NOT EXISTS makes repeat
    // calls harmless. The UPDATE a trigger runs does not fire the update trigger again while
    // SQLite's recursive triggers are off, the default.
    Exec(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS Id_FoldInserted AFTER INSERT ON main.Id BEGIN %1 END;"
                            "CREATE TEMP TRIGGER IF NOT EXISTS Id_FoldUpdated AFTER UPDATE OF Family, Name, "
                            "Patronymic, FamilyFold, NameFold, PatronymicFold ON main.Id BEGIN %1 END;")
                 .arg(FoldRow()));
}

// Read once for each schema the connection's statement cache sees.
QString ZVmSrColumnsWithoutFolds(sqlite3 *db, const QString &table)
{
    const auto make = [db, &table] {
        QStringList names = ColumnsOf(db, table);
        for (const QString &folded : ZVmSrFoldedNameColumns())
            names.removeAll(folded);
        return names.join(QStringLiteral(", "));
    };
    const std::shared_ptr<TVmSrStatementCache> cache = TVmSrStatementCache::For(db);
    // Keyed by the table name after a fixed prefix; without a cache the list is read on every
    // call.
    return cache ? cache->Derived(QStringLiteral("columns without folds:") + table, make) : make();
}

void ZVmSrUpgradeFoldedNames(sqlite3 *db)
{
    Exec(db, QStringLiteral("SAVEPOINT FoldNames"));
    try {
        if (!HasFoldedColumns(db))
            Exec(db, QStringLiteral("ALTER TABLE Id ADD COLUMN FamilyFold VARCHAR(24);"
                                    "ALTER TABLE Id ADD COLUMN NameFold VARCHAR(16);"
                                    "ALTER TABLE Id ADD COLUMN PatronymicFold VARCHAR(20);"));
        ZVmSrKeepFoldedNames(db);
        // IS NOT treats NULL as a value, so columns just added (all NULL) are filled while rows
        // already folded are left untouched.
        Exec(db, QStringLiteral("UPDATE Id SET FamilyFold = ZFOLD(Family), NameFold = ZFOLD(Name), "
                                "PatronymicFold = ZFOLD(Patronymic) WHERE FamilyFold IS NOT ZFOLD(Family) "
                                "OR NameFold IS NOT ZFOLD(Name) OR PatronymicFold IS NOT ZFOLD(Patronymic);"));
        Exec(db, QStringLiteral("RELEASE FoldNames"));
    } catch (const EDatabaseError &) {
        // Errors of the rollback itself are ignored; the original error is rethrown.
        sqlite3_exec(db, "ROLLBACK TO FoldNames; RELEASE FoldNames;", nullptr, nullptr, nullptr);
        throw;
    }
}
