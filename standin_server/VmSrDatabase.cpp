#include "standin_server/VmSrDatabase.h"
#include "platform/core/ScopeGuard.h"
#include "standin_server/VmSrFoldedNames.h"
#include "standin_server/VmSrPopGroups.h"
#include "standin_server/VmSrSeedVocabularies.h"
#include "standin_server/VmSrSqlDialect.h"
#include "standin_server/VmSrStatementCache.h"
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <utility>

namespace {

// A write waits this long for another's to end: longer than the longest
// save takes (a change packet of the most rows it may carry), so that
// saves wait for each other rather than fail.
constexpr int WriteWaitMs = 60 * 1000;

// SQLite's reason, but the server's own words for a write lock that stayed
// taken past the wait.
QString Reason(sqlite3 *db, int rc, const char *text)
{
    // Open turns on extended result codes, so the low byte is masked to reach the primary code.
    // For example, SQLITE_BUSY_SNAPSHOT (517) gives 517 & 0xff = 5, which is SQLITE_BUSY.
    if ((rc & 0xff) == SQLITE_BUSY)
        return QStringLiteral("база данных занята другим сохранением дольше %1 с, повторите попытку позже")
            .arg(WriteWaitMs / 1000);
    return QString::fromUtf8(text ? text : sqlite3_errmsg(db));
}

[[noreturn]] void Raise(sqlite3 *db, const QString &context)
{
    // A null handle is reported as out of memory.
    const QString reason = db ? Reason(db, sqlite3_errcode(db), nullptr) : QStringLiteral("нет памяти");
    throw EDatabaseError(context.isEmpty() ? reason : QStringLiteral("%1: %2").arg(context, reason));
}

} // namespace

// The cache is tried first. On a miss, or when no cache is attached to this handle, the statement
// is prepared here. The loan's SQL and generation are kept so that the destructor can hand the
// statement back.
TVmSrQuery::TVmSrQuery(sqlite3 *db, const QString &sql) : FDb(db), FCache(TVmSrStatementCache::For(db))
{
    if (FCache) {
        const TVmSrStatementCache::TLoan loan = FCache->Take(sql);
        FStmt = loan.Stmt;
        FGeneration = loan.Generation;
        FSql = sql;
        if (FStmt)
            return;
    }
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    // Only the first statement of the text is prepared and the tail is ignored, so scripts of
    // several statements belong in ExecScript.
    if (sqlite3_prepare_v2(FDb, text.constData(), int(text.size()), &FStmt, &tail) != SQLITE_OK)
        Fail();
}

TVmSrQuery::~TVmSrQuery()
{
    // With a cache, the statement goes back to it, even one prepared here after a miss; without a
    // cache it is finalized.
    if (FCache && FStmt)
        FCache->Give(FSql, FStmt, FGeneration);
    else
        sqlite3_finalize(FStmt);
}

void TVmSrQuery::Fail() const
{
    Raise(FDb, QString());
}

TVmSrQuery &TVmSrQuery::Bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // A null variant binds NULL. Every listed integer type, including bool, binds as int64, and
    // byte arrays bind as blobs. Anything else binds as the UTF-8 text of toString().
    // SQLITE_TRANSIENT makes SQLite copy the local buffers.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(FStmt, index);
        break;
    case QMetaType::Bool:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        rc = sqlite3_bind_int64(FStmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(FStmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        rc = sqlite3_bind_blob64(FStmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(FStmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK)
        Fail();
    return *this;
}

bool TVmSrQuery::Step()
{
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    // Any result other than a row or completion raises EDatabaseError.
    if (rc == SQLITE_DONE)
        return false;
    Fail();
}

void TVmSrQuery::Exec()
{
    // Runs the statement to completion and discards its rows.
    while (Step()) {}
}

void TVmSrQuery::Reset()
{
    sqlite3_reset(FStmt);
    // Bindings are cleared as well, so a reused statement starts with every parameter NULL.
    sqlite3_clear_bindings(FStmt);
}

int TVmSrQuery::ColumnCount() const
{
    return sqlite3_column_count(FStmt);
}

QString TVmSrQuery::ColumnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(FStmt, i));
}

QString TVmSrQuery::ColumnDeclType(int i) const
{
    const char *type = sqlite3_column_decltype(FStmt, i);
    // An expression column has no declared type and gives an empty string.
    return type ? QString::fromUtf8(type).toUpper() : QString();
}

QVariant TVmSrQuery::Value(int i) const
{
    switch (sqlite3_column_type(FStmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(FStmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(FStmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(FStmt, i)),
                                          sqlite3_column_bytes(FStmt, i)));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(FStmt, i);
        const int size = sqlite3_column_bytes(FStmt, i);
        // A zero-length blob becomes an empty but non-null QByteArray, so it stays distinct from
        // SQL NULL, which returns an invalid QVariant.
        return QVariant(size > 0 ? QByteArray(static_cast<const char *>(data), size) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

TVmSrDatabase::~TVmSrDatabase()
{
    Close();
}

void TVmSrDatabase::Open(const QString &fileName)
{
    // Reopening first releases the old connection and its statement cache.
    Close();
    if (!QFileInfo::exists(fileName))
        throw EDatabaseError(QStringLiteral("Файл базы данных не найден: %1").arg(fileName));
    // Without SQLITE_OPEN_CREATE a missing file is not created; the existence check above gives
    // the clearer message. NOMUTEX leaves the connection without its own locking.
    const int rc =
        sqlite3_open_v2(fileName.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may return a handle even when opening fails, so it is closed before throwing.
        const QString reason = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString();
        Close();
        throw EDatabaseError(QStringLiteral("Не удалось открыть базу данных %1: %2").arg(fileName, reason));
    }
    FFileName = fileName;
    FStatements = TVmSrStatementCache::Attach(FDb);
    sqlite3_busy_timeout(FDb, WriteWaitMs);
    sqlite3_extended_result_codes(FDb, 1);
    ZVmSrRegisterDialectFunctions(FDb);
    ZVmSrKeepFoldedNames(FDb);
    // synchronous = FULL makes each commit durable before COMMIT returns; foreign keys are not
    // enforced.
    ExecScript(QStringLiteral("PRAGMA foreign_keys = OFF; PRAGMA synchronous = FULL;"));
    // Readers and the one writer of the moment do not wait for each other.
    ExecScript(QStringLiteral("PRAGMA journal_mode = WAL;"));
}

void TVmSrDatabase::RemoveJournals(const QString &fileName)
{
    // A leftover file that exists but cannot be removed stops the caller.
    for (const QString &suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(fileName + suffix) && !QFile::remove(fileName + suffix))
            throw EDatabaseError(
                QStringLiteral("Не удалось удалить оставшийся файл журнала %1").arg(fileName + suffix));
}

void TVmSrDatabase::QuickCheck(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return; // opening it says so
    QStringList problems;
    try {
        TVmSrDatabase db;
        db.Open(fileName);
        // quick_check(5) yields the single row "ok" or up to five problems. A failure to open
        // counts as a problem too, and anything but exactly ["ok"] throws.
        TVmSrQuery check(db.Handle(), QStringLiteral("PRAGMA quick_check(5)"));
        while (check.Step())
            problems << check.Value(0).toString();
    } catch (const EDatabaseError &e) {
        problems << e.Message();
    }
    if (problems != QStringList{QStringLiteral("ok")})
        throw EDatabaseError(
            QStringLiteral("База данных %1 повреждена: %2").arg(fileName, problems.join(QStringLiteral("; "))));
}

// The registry is built in FILE.init, readable by its owner only, and
// renamed into place when complete: a build that is killed leaves no
// registry behind, and the next one starts over.
void TVmSrDatabase::Create(const QString &fileName, const QString &seedSql,
                           const std::function<void(TVmSrDatabase &)> &fill)
{
    if (QFileInfo::exists(fileName))
        throw EDatabaseError(QStringLiteral("Файл базы данных уже существует: %1").arg(fileName));
    const QString building = fileName + QStringLiteral(".init");
    // Leftovers of a killed build and their journals are removed before starting over.
    QFile::remove(building);
    RemoveJournals(building);
    {
        QFile file(building);
        // NewOnly fails if the file appeared meanwhile. Owner-only permissions are set before any
        // data is written.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw EDatabaseError(
                QStringLiteral("Не удалось создать базу данных %1: %2").arg(fileName, file.errorString()));
    }
    const auto remove = ZOnFailure([&building] { QFile::remove(building); });
    TVmSrDatabase created;
    created.Open(building);
    {
        // The seed script runs in one transaction. This new connection has no call session, so no
        // session gate is consulted.
        TVmSrTransaction transaction(created);
        created.ExecScript(seedSql);
        transaction.Commit();
    }
    ZVmSrKeepFoldedNames(created.Handle());
    if (fill)
        fill(created);
    // Closing the last connection to a WAL database checkpoints the log, so the renamed file holds
    // all the data.
    created.Close();
    // A journal left beside a missing registry would be taken as the
    // new registry's own when it is opened.
    RemoveJournals(fileName);
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(fileName).constData()) != 0)
        throw EDatabaseError(QStringLiteral("Не удалось создать базу данных %1").arg(fileName));
}

TVmSrDatabase &TVmSrDatabase::ForThisThread(const QString &fileName)
{
    // Connections live per thread and per file, and are closed when the thread ends. If Open
    // throws, the entry stays null and the next call tries again.
    thread_local std::map<QString, std::unique_ptr<TVmSrDatabase>> connections;
    std::unique_ptr<TVmSrDatabase> &db = connections[fileName];
    if (!db) {
        auto opened = std::make_unique<TVmSrDatabase>();
        opened->Open(fileName);
        db = std::move(opened);
    }
    return *db;
}

void TVmSrDatabase::Close()
{
    // The cache is detached before the handle closes, so no cached statement outlives the
    // connection in the cache.
    if (FStatements)
        TVmSrStatementCache::Detach(FDb);
    FStatements.reset();
    if (FDb)
        sqlite3_close_v2(FDb);
    FDb = nullptr;
}

void TVmSrDatabase::ExecScript(const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // A script may have changed the schema, even one that failed half way.
    if (FStatements)
        FStatements->Invalidate();
    if (rc != SQLITE_OK) {
        // SQLite's error text is freed only after the reason has been copied from it.
        const QString reason = Reason(FDb, rc, error ? error : "");
        sqlite3_free(error);
        throw EDatabaseError(reason);
    }
}

void ZVmSrLimitSqliteHeap(qint64 bytes)
{
    // The soft limit is half the hard one: 64 MiB gives a soft limit of 32 MiB.
    sqlite3_hard_heap_limit64(bytes);
    sqlite3_soft_heap_limit64(bytes / 2);
}

QString ZVmSrSeedSql()
{
    QString sql;
    // The seed is concatenated in this order: registry, patients, reports, then the
    // population-group views and the vocabularies.
    for (const char *name : {"registry.sql", "patients.sql", "reports.sql"}) {
        QFile file(QStringLiteral(":/standin/seed/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            throw EDatabaseError(QStringLiteral("Начальные данные сервера не найдены"));
        sql += QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
    }
    return sql + ZVmSrPopGroupViewsSql() + ZVmSrSeedVocabularySql();
}

// Installs itself as the connection's current call session and keeps the previous one; the
// destructor restores it, so nested call sessions unwind in reverse order.
TVmSrCallSession::TVmSrCallSession(TVmSrDatabase &db, IVmSrSaveGate &session)
    : FDb(db), FSession(session), FOuter(std::exchange(db.FCallSession, this))
{}

TVmSrCallSession::~TVmSrCallSession()
{
    FDb.FCallSession = FOuter;
}

void TVmSrCallSession::Refuse()
{
    // The exception carries the session's end reason, or an empty text when none was recorded.
    FRefused = true;
    throw EVmSrSessionEnded(FSession.EndedWith().value_or(QString()));
}

// The transaction's own statements come from the statement cache.
TVmSrTransaction::TVmSrTransaction(TVmSrDatabase &db) : FDb(db), FCall(db.CallSession())
{
    // A session that has ended gets no transaction. Each successful BeginSaveUnlessEnded is
    // matched by one EndSave: the catch block below handles a failed BEGIN, and the destructor
    // handles everything else.
    if (FCall && !FCall->Session().BeginSaveUnlessEnded())
        FCall->Refuse();
    try {
        TVmSrQuery(FDb.Handle(), QStringLiteral("BEGIN IMMEDIATE")).Exec();
    } catch (...) {
        if (FCall)
            FCall->Session().EndSave();
        throw;
    }
}

TVmSrTransaction::~TVmSrTransaction()
{
    // Anything not committed is rolled back; errors are swallowed because this runs in a
    // destructor.
    if (!FDone) {
        try {
            TVmSrQuery(FDb.Handle(), QStringLiteral("ROLLBACK")).Exec();
        } catch (const std::exception &) {
            // Nothing to undo when the failure already ended the transaction.
        }
    }
    if (FCall)
        FCall->Session().EndSave();
}

void TVmSrTransaction::Commit(const std::function<void()> &stored)
{
    // FDone is set only after COMMIT succeeds, and stored runs only after that.
    const auto commit = [&] {
        TVmSrQuery(FDb.Handle(), QStringLiteral("COMMIT")).Exec();
        FDone = true;
        if (stored)
            stored();
    };
    // With a call session, the commit runs only if the session has not ended. Otherwise nothing is
    // committed, the destructor rolls back, and Refuse throws.
    if (!FCall)
        commit();
    else if (!FCall->Session().RunUnlessEnded(commit))
        FCall->Refuse();
}
