#include "standin_server/VmSrReadOnlySql.h"
#include "platform/core/ScopeGuard.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrSession.h"
#include "standin_server/VmSrStatementCache.h"
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <sqlite3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Statements kept prepared per session, the longest text and the largest
// statement kept: the short lookups a client repeats gain; a long text, or
// a short one SQLite expands (a view or a subquery written out at every
// reference), costs more to keep.
constexpr int KeptStatements = 16;
constexpr qsizetype LongestKeptText = 4096;
constexpr int LargestKeptStatement = 256 * 1024;

// A kept statement is found by its text and the rules it was admitted under.
QString KeyOf(const QString &sql, const TVmSrReadOnlySql::TRules &rules)
{
    return QStringLiteral("%1\n%2\n%3\n%4\n")
               .arg(rules.Tables.join(QLatin1Char(',')), rules.Functions.join(QLatin1Char(',')))
               .arg(rules.MaxSqlBytes)
               .arg(rules.RefuseHiddenColumns ? 1 : 0)
           + sql;
}

// Functions every client text may call: the dialect's (match for
// CONTAINING), COALESCE (the views' own conditions), LIKE and REPLACE.
const char *const DialectFunctions[] = {"zlower",  "zupper",   "match",     "bin_and",  "bin_xor",
                                        "bin_shr", "zextract", "zdatediff", "minvalue", "maxvalue",
                                        "trunc",   "coalesce", "like",      "replace"};

bool Listed(const QStringList &names, const char *name)
{
    return name && names.contains(QString::fromUtf8(name), Qt::CaseInsensitive);
}

bool Callable(const QStringList &listed, const char *name)
{
    for (const char *dialect : DialectFunctions)
        if (qstricmp(dialect, name) == 0)
            return true;
    return Listed(listed, name);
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

// One answer for a table or column that does not exist and for one the
// user may not read, so that the names of other tables cannot be probed.
QString UnknownNameText()
{
    return QStringLiteral("Недопустимый текст запроса: неизвестное или недоступное имя таблицы или поля");
}

QString RefusedText(const QString &what)
{
    return QStringLiteral("Недопустимый текст запроса: не разрешено (%1)").arg(what);
}

QString OutOfMemoryText()
{
    return QStringLiteral("Запрос прерван: серверу не хватает памяти для запроса, уточните условие");
}

// SQLite's refusal of a text: its errors over names answer as a refused
// name, those over its own limits in words of the server.
QString PrepareErrorText(const QString &error)
{
    for (const char *name : {"no such table", "no such column", "ambiguous column name", "cannot join using column"})
        if (error.startsWith(QLatin1String(name)))
            return UnknownNameText();
    if (error.startsWith(QLatin1String("too many columns")))
        return QStringLiteral("Недопустимый текст запроса: больше %1 столбцов").arg(TVmSrReadOnlySql::MaxColumns);
    if (error.startsWith(QLatin1String("parser stack overflow")))
        return ZVmSrTooDeepText();
    if (error.startsWith(QLatin1String("out of memory")))
        return OutOfMemoryText();
    return QStringLiteral("Недопустимый текст запроса: %1").arg(error);
}

// The view that stands for a card table: its rows of patients the user may
// see; the identification table without the columns he may not.
QString UserViewSql(const TVmSrCardTable &table, const TVmSrRights &rights, const QString &schema,
                    const QStringList &idColumns, const QStringList &hidden)
{
    if (table.Table == QLatin1String("Id")) {
        QStringList columns;
        for (const QString &column : idColumns)
            columns << (hidden.contains(column, Qt::CaseInsensitive) ? QStringLiteral("NULL AS ") + column
                                                                     : QStringLiteral("I.") + column);
        return QStringLiteral("CREATE TEMP VIEW Id AS SELECT %1 FROM %2.Id AS I WHERE %3")
            .arg(columns.join(QStringLiteral(", ")), schema, rights.PatientCondition(QStringLiteral("I"), schema));
    }
    return QStringLiteral("CREATE TEMP VIEW %1 AS SELECT T.* FROM %4.%1 AS T WHERE EXISTS (SELECT 1 FROM %4.Id AS RI "
                          "WHERE RI.DBCD = T.DBCD AND RI.CD = T.%2 AND %3)")
        .arg(table.Table, table.PatientColumn, rights.PatientCondition(QStringLiteral("RI"), schema), schema);
}

// The columns of a table of the registry; none when it has no such table.
QStringList ColumnsOf(sqlite3 *db, const QString &schema, const QString &table)
{
    TVmSrQuery meta(db, QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2) ORDER BY cid"));
    meta.Bind(1, table).Bind(2, schema);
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

// A name no text can guess: the registry's schema on one connection.
QString RandomSchemaName()
{
    QRandomGenerator *random = QRandomGenerator::system();
    return QStringLiteral("r%1%2")
        .arg(random->generate64(), 16, 16, QLatin1Char('0'))
        .arg(random->generate64(), 16, 16, QLatin1Char('0'));
}

// ---------------------------------------------------------------- LIKE

enum class TLikeKind : uchar { Any, One, Byte };

struct TLikeStep
{
    TLikeKind Kind;
    char Byte = 0;
};

// The pattern's steps: "%" any run, "_" one character, a character after
// the escape character literal; a literal character is its UTF-8 bytes.
QList<TLikeStep> LikeSteps(const QString &pattern, char32_t escape)
{
    QList<TLikeStep> steps;
    const QList<uint> points = pattern.toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        char32_t c = points.at(i);
        if (c == escape && escape != 0 && i + 1 < points.size()) {
            c = points.at(++i);
        } else if (c == U'%') {
            steps.append({TLikeKind::Any});
            continue;
        } else if (c == U'_') {
            steps.append({TLikeKind::One});
            continue;
        }
        for (char byte : QString::fromUcs4(&c, 1).toUtf8())
            steps.append({TLikeKind::Byte, byte});
    }
    return steps;
}

// A pattern's steps, kept by SQLite with a pattern that does not change
// from row to row.
struct TLikePattern
{
    char32_t Escape;
    QList<TLikeStep> Steps;
};

// The bytes of the UTF-8 character that starts at at.
int CharBytes(const char *text, int at, int size)
{
    int end = at + 1;
    while (end < size && (uchar(text[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

// 1 when the text matches, 0 when not, -1 when stop said so first. The walk
// goes back to the last "%" on a mismatch: at most text times pattern steps,
// with stop asked every few thousand.
template <typename Stop>
int LikeMatch(const QList<TLikeStep> &steps, const char *text, int size, Stop stop)
{
    const int count = int(steps.size());
    int p = 0;
    int t = 0;
    int starP = -1;
    int starT = 0;
    for (quint32 walked = 1; t < size; ++walked) {
        if ((walked & 0x3FFF) == 0 && stop())
            return -1;
        if (p < count && steps.at(p).Kind == TLikeKind::Any) {
            starP = p++;
            starT = t;
        } else if (p < count && steps.at(p).Kind == TLikeKind::One) {
            t += CharBytes(text, t, size);
            ++p;
        } else if (p < count && steps.at(p).Byte == text[t]) {
            ++t;
            ++p;
        } else if (starP >= 0) {
            p = starP + 1;
            starT += CharBytes(text, starT, size);
            t = starT;
        } else {
            return 0;
        }
    }
    while (p < count && steps.at(p).Kind == TLikeKind::Any)
        ++p;
    return p == count ? 1 : 0;
}

class TVmSrReadOnlyState : public TVmSrSessionState
{
public:
    std::unique_ptr<TVmSrReadOnlySql> Runner;
};

TVmSrReadOnlySql &ReadOnlyOf(TVmSrSession &session, TVmSrDatabase &db,
                             const std::shared_ptr<TVmSrTempCount> &serverTemp)
{
    std::unique_ptr<TVmSrReadOnlySql> &runner = session.State<TVmSrReadOnlyState>().Runner;
    if (!runner) {
        runner = TVmSrReadOnlySql::ForDatabase(db, session.Rights(), serverTemp);
        runner->StopWhen(&session.CancelFlag());
    }
    return *runner;
}

} // namespace

TVmSrReadOnlySql::TVmSrReadOnlySql(const QString &dbFile, const TVmSrRights &rights,
                                   std::shared_ptr<TVmSrTempCount> serverTemp)
    : FTemp(std::move(serverTemp)),
      FCache(std::make_shared<TVmSrStatementCache>(KeptStatements)),
      FSchema(RandomSchemaName()),
      FHidden(ZVmSrHiddenColumns(rights, QStringLiteral("Id")))
{
    if (sqlite3_open_v2(":memory:", &FDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                        FTemp.VfsName())
        != SQLITE_OK) {
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw EDatabaseError(QStringLiteral("Не удалось открыть базу данных для чтения"));
    }
    const auto close = ZOnFailure([this] { sqlite3_close_v2(FDb); });
    sqlite3_busy_timeout(FDb, 5000);
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(FDb, SQLITE_LIMIT_LENGTH, FValueLimit);
    sqlite3_limit(FDb, SQLITE_LIMIT_COLUMN, MaxColumns);
    sqlite3_limit(FDb, SQLITE_LIMIT_EXPR_DEPTH, 200);
    Attach(dbFile);
    sqlite3_limit(FDb, SQLITE_LIMIT_ATTACHED, 1);
    ZVmSrRegisterDialectFunctions(FDb, [this] { return ShouldStop(); });
    // LIKE in the server's SQL dialect tells capitals from small letters.
    for (int args : {2, 3})
        sqlite3_create_function_v2(FDb, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this, Like, nullptr, nullptr,
                                   nullptr);
    CreateUserViews(rights);
    Exec(FDb, QStringLiteral("PRAGMA query_only = ON"));
    sqlite3_set_authorizer(FDb, Authorize, this);
    sqlite3_progress_handler(FDb, 1000, Progress, this);
}

void TVmSrReadOnlySql::Attach(const QString &dbFile)
{
    if (!QFileInfo::exists(dbFile))
        throw EDatabaseError(QStringLiteral("Файл базы данных не найден: %1").arg(dbFile));
    const QString uri = QUrl::fromLocalFile(QFileInfo(dbFile).absoluteFilePath()).toString(QUrl::FullyEncoded)
                        + QStringLiteral("?mode=ro");
    try {
        TVmSrQuery attach(FDb, QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(FSchema));
        attach.Bind(1, uri).Exec();
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(QStringLiteral("Не удалось открыть базу данных для чтения: %1").arg(e.Message()));
    }
}

// Temporary objects come before the others in name lookup and the empty
// main database has none, so every name of a card table, in any spelling,
// reaches its view.
void TVmSrReadOnlySql::CreateUserViews(const TVmSrRights &rights)
{
    const QStringList idColumns = ColumnsOf(FDb, FSchema, QStringLiteral("Id"));
    for (const TVmSrCardTable &table : ZVmSrCardTables())
        if (!ColumnsOf(FDb, FSchema, table.Table).isEmpty())
            Exec(FDb, UserViewSql(table, rights, FSchema, idColumns, FHidden));
}

std::unique_ptr<TVmSrReadOnlySql> TVmSrReadOnlySql::ForDatabase(TVmSrDatabase &db, const TVmSrRights &rights,
                                                                std::shared_ptr<TVmSrTempCount> serverTemp)
{
    return std::make_unique<TVmSrReadOnlySql>(QString::fromUtf8(sqlite3_db_filename(db.Handle(), "main")), rights,
                                              std::move(serverTemp));
}

TVmSrReadOnlySql::~TVmSrReadOnlySql()
{
    FCache->Invalidate();
    sqlite3_close_v2(FDb);
}

std::unique_ptr<TVmSrQuery> TVmSrReadOnlySql::Prepare(const QString &sql, const TRules &rules)
{
    FRules = rules;
    FRefusal.clear();
    FStopped = TStop::None;
    FDeadline.setRemainingTime(rules.TimeLimitMs);
    FTemp.SetMaxBytes(rules.MaxTempBytes);
    FTemp.ClearExceeded();
    if (sql.contains(FSchema, Qt::CaseInsensitive))
        throw EVmSrClientSql(UnknownNameText());
    const QString key = KeyOf(sql, rules);
    const TVmSrStatementCache::TLoan loan = FCache->Take(key);
    sqlite3_stmt *stmt = loan.Stmt ? loan.Stmt : PrepareNew(sql);
    const bool keep = sql.size() <= LongestKeptText
                      && sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_MEMUSED, 0) <= LargestKeptStatement;
    auto query = std::make_unique<TVmSrQuery>(FDb, stmt, keep ? FCache : nullptr, key, loan.Generation);
    // SQLite holds a whole row at once: the more columns, the shorter each
    // value may be.
    const int columns = qMax(1, sqlite3_column_count(stmt));
    FValueLimit = int(qBound(qint64(1), rules.MaxRowBytes / columns, qint64(rules.MaxValueBytes)));
    sqlite3_limit(FDb, SQLITE_LIMIT_LENGTH, FValueLimit);
    return query;
}

sqlite3_stmt *TVmSrReadOnlySql::PrepareNew(const QString &sql)
{
    sqlite3_limit(FDb, SQLITE_LIMIT_LENGTH, FRules.MaxValueBytes);
    sqlite3_limit(FDb, SQLITE_LIMIT_SQL_LENGTH, FRules.MaxSqlBytes);
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(FDb, text.constData(), int(text.size()), &stmt, &tail);
    const QString error = QString::fromUtf8(sqlite3_errmsg(FDb));
    const auto finalize = ZOnFailure([stmt] { sqlite3_finalize(stmt); });
    if (!FRefusal.isEmpty())
        throw EVmSrClientSql(FRefusal);
    if (rc != SQLITE_OK)
        throw EVmSrClientSql(PrepareErrorText(error));
    if (!stmt || !QByteArray(tail).trimmed().isEmpty())
        throw EVmSrClientSql(QStringLiteral("Текст запроса должен содержать ровно одно выражение"));
    return stmt;
}

// The views' columns are read by anyone, but a hidden column not from a
// condition where the rules refuse it. The registry's card tables are
// reached only from inside the views (no text can name its schema; a view
// of the registry's own does not pass either); its other tables only where
// the rules list them; nothing of the empty main database.
bool TVmSrReadOnlySql::MayRead(const char *table, const char *column, const char *db, const char *context) const
{
    if (qstrcmp(db, "temp") == 0)
        return IsCardTable(table)
               && !(FRules.RefuseHiddenColumns && !context && qstricmp(table, "Id") == 0 && Listed(FHidden, column));
    if (!db)
        return !IsCardTable(table) && Listed(FRules.Tables, table);
    if (FSchema != QLatin1String(db))
        return false;
    return IsCardTable(table) ? IsCardTable(context) : Listed(FRules.Tables, table);
}

int TVmSrReadOnlySql::Authorize(void *self, int action, const char *a, const char *b, const char *db,
                                const char *context)
{
    auto *runner = static_cast<TVmSrReadOnlySql *>(self);
    bool allowed = false;
    switch (action) {
    case SQLITE_SELECT:
        allowed = true;
        break;
    case SQLITE_READ:
        allowed = runner->MayRead(a, b, db, context);
        if (!allowed && runner->FRefusal.isEmpty())
            runner->FRefusal = IsCardTable(a) && qstrcmp(db, "temp") == 0 ? ZVmSrHiddenColumnText(QString::fromUtf8(b))
                                                                          : UnknownNameText();
        break;
    case SQLITE_FUNCTION:
        allowed = Callable(runner->FRules.Functions, b);
        if (!allowed && runner->FRefusal.isEmpty())
            runner->FRefusal = RefusedText(QStringLiteral("функция %1").arg(QString::fromUtf8(b)));
        break;
    default:
        if (runner->FRefusal.isEmpty())
            runner->FRefusal = RefusedText(QStringLiteral("действие %1").arg(action));
        break;
    }
    return allowed ? SQLITE_OK : SQLITE_DENY;
}

bool TVmSrReadOnlySql::ShouldStop()
{
    if (FStopped == TStop::None && FDeadline.hasExpired())
        FStopped = TStop::TimeLimit;
    if (FStopped == TStop::None && FStop && FStop->load())
        FStopped = TStop::SessionEnd;
    return FStopped != TStop::None;
}

int TVmSrReadOnlySql::Progress(void *self)
{
    return static_cast<TVmSrReadOnlySql *>(self)->ShouldStop() ? 1 : 0;
}

// like(pattern, text[, escape]) as the server's SQL dialect reads it: capitals
// differ from small letters. It stops where the statement would, so that
// one long text against a long pattern ends at the time limit too.
void TVmSrReadOnlySql::Like(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(context);
    char32_t escape = 0;
    if (argc == 3) {
        const QList<uint> points =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2]))).toUcs4();
        if (points.size() != 1)
            return sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
        escape = points.first();
    }
    auto *pattern = static_cast<TLikePattern *>(sqlite3_get_auxdata(context, 0));
    if (!pattern || pattern->Escape != escape) {
        pattern = new TLikePattern{
            escape, LikeSteps(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))), escape)};
        sqlite3_set_auxdata(context, 0, pattern, [](void *kept) { delete static_cast<TLikePattern *>(kept); });
        pattern = static_cast<TLikePattern *>(sqlite3_get_auxdata(context, 0));
        if (!pattern)
            return sqlite3_result_error_nomem(context);
    }
    const QList<TLikeStep> &steps = pattern->Steps;
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    auto *runner = static_cast<TVmSrReadOnlySql *>(sqlite3_user_data(context));
    const int match = LikeMatch(steps, text, sqlite3_value_bytes(argv[1]), [runner] { return runner->ShouldStop(); });
    if (match < 0)
        return sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    sqlite3_result_int(context, match);
}

void TVmSrReadOnlySql::ThrowWhyStopped() const
{
    if (FStopped == TStop::TimeLimit)
        throw EVmSrClientSql(QStringLiteral("Запрос прерван: превышено время выполнения (%1 с)")
                                 .arg(qMax(1, (FRules.TimeLimitMs + 999) / 1000)));
    if (FStopped == TStop::SessionEnd)
        throw EVmSrClientSql(QStringLiteral("Запрос прерван: сеанс завершен"));
    if (FTemp.ServerExceeded())
        throw EVmSrClientSql(QStringLiteral("Запрос прерван: временные данные запросов, выполняемых сервером, "
                                            "превысили %1 МБ, повторите запрос позже")
                                 .arg(FTemp.ServerMaxBytes() / (1024 * 1024)));
    if (FTemp.Exceeded())
        throw EVmSrClientSql(QStringLiteral("Запрос прерван: объем временных данных больше %1 МБ, уточните условие")
                                 .arg(FTemp.MaxBytes() / (1024 * 1024)));
    if (sqlite3_errcode(FDb) == SQLITE_NOMEM)
        throw EVmSrClientSql(OutOfMemoryText());
    if (sqlite3_errcode(FDb) == SQLITE_TOOBIG)
        throw EVmSrClientSql(
            FValueLimit == FRules.MaxValueBytes
                ? QStringLiteral("Запрос прерван: значение длиннее %1 КБ").arg(qMax(1, FValueLimit / 1024))
                : QStringLiteral("Запрос прерван: значение длиннее %1 КБ (строка результата не может "
                                 "быть длиннее %2 МБ)")
                      .arg(qMax(1, FValueLimit / 1024))
                      .arg(FRules.MaxRowBytes / (1024 * 1024)));
}

// The values of the statements stopped go, and so do the pages freed with
// them, rather than wait in the allocator for the next large read.
void TVmSrReadOnlySql::ReleaseMemory()
{
    for (sqlite3_stmt *stmt = sqlite3_next_stmt(FDb, nullptr); stmt; stmt = sqlite3_next_stmt(FDb, stmt))
        sqlite3_reset(stmt);
    sqlite3_db_release_memory(FDb);
    // Under the address sanitizer the C library's heap holds none of it, and
    // a first trim from several threads at once would set that heap up twice.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}

TVmSrReadOnlySql &ZVmSrReadOnlyOf(TVmSrProviderRead &read)
{
    return ReadOnlyOf(read.Session, read.Db, read.ServerTemp);
}

TVmSrReadOnlySql &ZVmSrReadOnlyOf(TVmSrCall &call)
{
    return ReadOnlyOf(call.Session, call.Db, call.ServerTemp());
}

QString ZVmSrHiddenColumnText(const QString &column)
{
    return QStringLiteral("Нет права на просмотр идентификационных данных пациента: условие по полю %1 недопустимо")
        .arg(column);
}
