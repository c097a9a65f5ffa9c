#include "standin_server/VmSrReadOnlySql.h"
#include "platform/core/ScopeGuard.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrSession.h"
#include <sqlite3.h>

namespace {

// Functions every client text may call: the dialect's and LIKE.
const char *const DialectFunctions[] = {"zlower",   "zupper",    "containing", "bin_and",  "bin_xor", "bin_shr",
                                        "zextract", "zdatediff", "minvalue",   "maxvalue", "trunc",   "like"};

bool Listed(const QStringList &names, const char *name)
{
    return name && names.contains(QString::fromUtf8(name), Qt::CaseInsensitive);
}

bool IsCardTable(const char *name)
{
    if (!name)
        return false;
    for (const TVmSrCardTable &table : ZVmSrCardTables())
        if (table.Table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The view that stands for a card table: its rows of patients the user may
// see; the identification table without the columns he may not.
QString UserViewSql(const TVmSrCardTable &table, const TVmSrRights &rights, const QStringList &idColumns,
                    const QStringList &hidden)
{
    if (table.Table == QLatin1String("Id")) {
        QStringList columns;
        for (const QString &column : idColumns)
            columns << (hidden.contains(column, Qt::CaseInsensitive) ? QStringLiteral("NULL AS ") + column
                                                                     : QStringLiteral("I.") + column);
        return QStringLiteral("CREATE TEMP VIEW Id AS SELECT %1 FROM main.Id AS I WHERE %2")
            .arg(columns.join(QStringLiteral(", ")), rights.PatientCondition(QStringLiteral("I")));
    }
    return QStringLiteral(
               "CREATE TEMP VIEW %1 AS SELECT T.* FROM main.%1 AS T WHERE EXISTS (SELECT 1 FROM main.Id AS RI "
               "WHERE RI.DBCD = T.DBCD AND RI.CD = T.%2 AND %3)")
        .arg(table.Table, table.PatientColumn, rights.PatientCondition(QStringLiteral("RI")));
}

// The columns of a table of the registry; none when it has no such table.
QStringList ColumnsOf(sqlite3 *db, const QString &table)
{
    TVmSrQuery meta(db, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
    meta.Bind(1, table);
    QStringList columns;
    while (meta.Step())
        columns << meta.Value(0).toString();
    return columns;
}

void Exec(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        throw EDatabaseError(QStringLiteral("Не удалось подготовить базу данных для чтения: %1").arg(reason));
    }
}

class TVmSrReadOnlyState : public TVmSrSessionState
{
public:
    std::unique_ptr<TVmSrReadOnlySql> Runner;
};

} // namespace

TVmSrReadOnlySql::TVmSrReadOnlySql(const QString &dbFile, const TVmSrRights &rights)
    : FHidden(rights.SeesIdentification() ? QStringList() : ZVmSrIdentificationColumns())
{
    if (sqlite3_open_v2(dbFile.toUtf8().constData(), &FDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        const QString reason = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString();
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw EDatabaseError(QStringLiteral("Не удалось открыть базу данных для чтения: %1").arg(reason));
    }
    sqlite3_busy_timeout(FDb, 5000);
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(FDb, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(FDb, SQLITE_LIMIT_EXPR_DEPTH, 200);
    sqlite3_limit(FDb, SQLITE_LIMIT_ATTACHED, 0);
    ZVmSrRegisterDialectFunctions(FDb);
    {
        const auto close = ZOnFailure([this] { sqlite3_close_v2(FDb); });
        CreateUserViews(rights);
    }
    // The original dialect's LIKE tells capitals from small letters.
    sqlite3_exec(FDb, "PRAGMA case_sensitive_like = ON; PRAGMA query_only = ON;", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(FDb, Authorize, this);
    sqlite3_progress_handler(FDb, 1000, Progress, this);
}

// Temporary objects come before the registry's in name lookup, so the
// views hide the tables for every spelling of their names; the registry's
// own tables stay reachable only as main.X, which the authorizer refuses.
void TVmSrReadOnlySql::CreateUserViews(const TVmSrRights &rights)
{
    const QStringList idColumns = ColumnsOf(FDb, QStringLiteral("Id"));
    for (const TVmSrCardTable &table : ZVmSrCardTables())
        if (!ColumnsOf(FDb, table.Table).isEmpty())
            Exec(FDb, UserViewSql(table, rights, idColumns, FHidden));
}

std::unique_ptr<TVmSrReadOnlySql> TVmSrReadOnlySql::ForDatabase(TVmSrDatabase &db, const TVmSrRights &rights)
{
    return std::make_unique<TVmSrReadOnlySql>(QString::fromUtf8(sqlite3_db_filename(db.Handle(), "main")), rights);
}

TVmSrReadOnlySql::~TVmSrReadOnlySql()
{
    sqlite3_close_v2(FDb);
}

std::unique_ptr<TVmSrQuery> TVmSrReadOnlySql::Prepare(const QString &sql, const TRules &rules)
{
    FRules = rules;
    FRefusal.clear();
    FTimedOut = false;
    FDeadline.setRemainingTime(rules.TimeLimitMs);
    sqlite3_limit(FDb, SQLITE_LIMIT_SQL_LENGTH, rules.MaxSqlBytes);
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(FDb, text.constData(), int(text.size()), &stmt, &tail);
    auto query = std::make_unique<TVmSrQuery>(FDb, stmt);
    if (!FRefusal.isEmpty())
        throw EVmSrClientSql(FRefusal);
    if (rc != SQLITE_OK) // prepared again for the error's text
        return std::make_unique<TVmSrQuery>(FDb, sql);
    if (!stmt || !QByteArray(tail).trimmed().isEmpty())
        throw EVmSrClientSql(QStringLiteral("Текст запроса должен содержать ровно одно выражение"));
    return query;
}

// A card table is read from the registry only by its view; the view's
// columns by anyone, but a hidden column not from a condition where the
// rules refuse it.
bool TVmSrReadOnlySql::MayRead(const char *table, const char *column, const char *db, const char *view) const
{
    const bool fromRegistry = qstrcmp(db, "main") == 0;
    if (!IsCardTable(table))
        return fromRegistry && Listed(FRules.Tables, table);
    if (fromRegistry)
        return IsCardTable(view);
    return !(FRules.RefuseHiddenColumns && !view && Listed(FHidden, column));
}

int TVmSrReadOnlySql::Authorize(void *self, int action, const char *a, const char *b, const char *db, const char *view)
{
    auto *runner = static_cast<TVmSrReadOnlySql *>(self);
    bool allowed = false;
    bool hiddenColumn = false;
    QString what;
    switch (action) {
    case SQLITE_SELECT:
        allowed = true;
        break;
    case SQLITE_READ:
        allowed = runner->MayRead(a, b, db, view);
        hiddenColumn = IsCardTable(a) && qstrcmp(db, "main") != 0;
        what = hiddenColumn ? QString::fromUtf8(b) : QStringLiteral("чтение таблицы %1").arg(QString::fromUtf8(a));
        break;
    case SQLITE_FUNCTION:
        allowed = Listed(runner->FRules.Functions, b) || IsCardTable(view); // the views' own conditions
        for (const char *name : DialectFunctions)
            allowed = allowed || qstricmp(name, b) == 0;
        what = QStringLiteral("функция %1").arg(QString::fromUtf8(b));
        break;
    default:
        what = QStringLiteral("действие %1").arg(action);
        break;
    }
    if (!allowed && runner->FRefusal.isEmpty())
        runner->FRefusal = hiddenColumn ? ZVmSrHiddenColumnText(what)
                                        : QStringLiteral("Недопустимый текст запроса: не разрешено (%1)").arg(what);
    return allowed ? SQLITE_OK : SQLITE_DENY;
}

int TVmSrReadOnlySql::Progress(void *self)
{
    auto *runner = static_cast<TVmSrReadOnlySql *>(self);
    runner->FTimedOut = runner->FDeadline.hasExpired();
    return runner->FTimedOut || (runner->FStop && runner->FStop->load()) ? 1 : 0;
}

TVmSrReadOnlySql &ZVmSrReadOnlyOf(TVmSrSession &session, TVmSrDatabase &db)
{
    std::unique_ptr<TVmSrReadOnlySql> &runner = session.State<TVmSrReadOnlyState>().Runner;
    if (!runner) {
        runner = TVmSrReadOnlySql::ForDatabase(db, session.Rights());
        runner->StopWhen(&session.CancelFlag());
    }
    return *runner;
}

QString ZVmSrHiddenColumnText(const QString &column)
{
    return QStringLiteral("Нет права на просмотр идентификационных данных пациента: условие по полю %1 недопустимо")
        .arg(column);
}
