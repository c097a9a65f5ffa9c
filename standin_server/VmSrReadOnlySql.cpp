#include "standin_server/VmSrReadOnlySql.h"
#include <sqlite3.h>

namespace {

// Functions every client text may call: the dialect's and LIKE.
const char *const DialectFunctions[] = {"zlower",   "zupper",    "containing", "bin_and", "bin_xor", "bin_shr",
                                        "zextract", "zdatediff", "minvalue",   "maxvalue", "trunc",  "like"};

bool Listed(const QStringList &names, const char *name)
{
    return name && names.contains(QString::fromUtf8(name), Qt::CaseInsensitive);
}

} // namespace

TVmSrReadOnlySql::TVmSrReadOnlySql(const QString &dbFile)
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
    // The original dialect's LIKE tells capitals from small letters.
    sqlite3_exec(FDb, "PRAGMA case_sensitive_like = ON; PRAGMA query_only = ON;", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(FDb, Authorize, this);
    sqlite3_progress_handler(FDb, 1000, Progress, this);
}

std::unique_ptr<TVmSrReadOnlySql> TVmSrReadOnlySql::ForDatabase(TVmSrDatabase &db)
{
    return std::make_unique<TVmSrReadOnlySql>(QString::fromUtf8(sqlite3_db_filename(db.Handle(), "main")));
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

int TVmSrReadOnlySql::Authorize(void *self, int action, const char *a, const char *b, const char *, const char *)
{
    auto *runner = static_cast<TVmSrReadOnlySql *>(self);
    bool allowed = false;
    QString what;
    switch (action) {
    case SQLITE_SELECT:
        allowed = true;
        break;
    case SQLITE_READ:
        allowed = Listed(runner->FRules.Tables, a);
        what = QStringLiteral("чтение таблицы %1").arg(QString::fromUtf8(a));
        break;
    case SQLITE_FUNCTION:
        allowed = Listed(runner->FRules.Functions, b);
        for (const char *name : DialectFunctions)
            allowed = allowed || qstricmp(name, b) == 0;
        what = QStringLiteral("функция %1").arg(QString::fromUtf8(b));
        break;
    default:
        what = QStringLiteral("действие %1").arg(action);
        break;
    }
    if (!allowed && runner->FRefusal.isEmpty())
        runner->FRefusal = QStringLiteral("Недопустимый текст запроса: не разрешено (%1)").arg(what);
    return allowed ? SQLITE_OK : SQLITE_DENY;
}

int TVmSrReadOnlySql::Progress(void *self)
{
    auto *runner = static_cast<TVmSrReadOnlySql *>(self);
    runner->FTimedOut = runner->FDeadline.hasExpired();
    return runner->FTimedOut ? 1 : 0;
}
