#pragma once
// Client-built SQL run where it can only read: a connection of its own whose
// main database is empty, the registry attached read-only under a name made
// at random for the connection and never shown, and a temporary view for
// every card table, named as the table: that table as the user may see it
// (his access level and districts, the identification columns null without
// the right). Every name a text can write reaches those views or a table
// its rules list; the registry's card tables are reached only from inside
// the views. The authorizer admits those reads and the listed functions and
// nothing else, one statement per text; a statement stops at its time limit
// or when the session ends, LIKE included.
#include "platform/core/ScopeGuard.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrLimits.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrSqlDialect.h"
#include "standin_server/VmSrTempBudget.h"
#include <QDeadlineTimer>
#include <QStringList>
#include <atomic>
#include <memory>

class TVmSrCall;
class TVmSrSession;
class TVmSrStatementCache;
struct TVmSrProviderRead;
struct sqlite3_context;
struct sqlite3_value;

class TVmSrReadOnlySql
{
public:
    struct TRules
    {
        QStringList Tables;    // readable tables besides the card tables
        QStringList Functions; // callable beyond the dialect's, COALESCE and LIKE
        int TimeLimitMs = 10000;
        int MaxSqlBytes = 1 << 16; // the longest statement, in UTF-8 bytes
        // Identification columns the user may not see are refused rather
        // than read as nulls: conditions that would otherwise ask about them.
        bool RefuseHiddenColumns = false;
        // The longest text or blob a statement reads (a stored row
        // included) or makes, in bytes: a registry's values are short.
        int MaxValueBytes = 64 * 1024;
        // The widest row SQLite makes: a statement of many columns reads
        // shorter values than MaxValueBytes, so that its row stays within
        // this.
        qint64 MaxRowBytes = TVmSrLimits().MaxResultBytes;
        // The temporary files a statement writes (sorts and groupings
        // spilled out of memory); 0 for none.
        qint64 MaxTempBytes = TVmSrLimits().MaxTempBytes;
    };

    // The most columns of any select or table of a statement: with the
    // value limit, no row of values a statement holds at once takes more
    // than a few MiB.
    static constexpr int MaxColumns = 256;

    // Opens the registry file read-only for a user of these rights, its
    // temporary files counted against the server's as well (serverTemp, when
    // given); EDatabaseError when it cannot.
    TVmSrReadOnlySql(const QString &dbFile, const TVmSrRights &rights, std::shared_ptr<TVmSrTempCount> serverTemp = {});
    // The same registry file as the server's connection.
    static std::unique_ptr<TVmSrReadOnlySql> ForDatabase(TVmSrDatabase &db, const TVmSrRights &rights,
                                                         std::shared_ptr<TVmSrTempCount> serverTemp = {});
    ~TVmSrReadOnlySql();
    TVmSrReadOnlySql(const TVmSrReadOnlySql &) = delete;
    TVmSrReadOnlySql &operator=(const TVmSrReadOnlySql &) = delete;

    // Prepares exactly one statement under the rules; its time limit runs
    // from here. EVmSrClientSql when the text is more than one statement or
    // touches anything the rules do not admit. Statements of short texts
    // are kept prepared for the next call of the same text and rules.
    std::unique_ptr<TVmSrQuery> Prepare(const QString &sql, const TRules &rules);
    // Runs read, which steps statements of this runner: a statement stopped
    // at the time limit, by the session's end, at the value limit or at the
    // temporary files' limit raises EVmSrClientSql saying which. After a
    // failed read the memory its statements held goes back to the system.
    template <typename F>
    auto Read(F &&read) -> decltype(read())
    {
        try {
            return read();
        } catch (const EDatabaseError &) {
            const auto release = ZFinally([this] { ReleaseMemory(); });
            ThrowWhyStopped();
            throw;
        } catch (...) {
            ReleaseMemory();
            throw;
        }
    }
    // The last statement stopped at its time limit.
    bool TimedOut() const { return FStopped == TStop::TimeLimit; }
    // Stops the running statement as soon as the flag is set (the session
    // ended); an error of the statement follows.
    void StopWhen(const std::atomic<bool> *flag) { FStop = flag; }

private:
    enum class TStop { None, TimeLimit, SessionEnd };

    static int Authorize(void *self, int action, const char *a, const char *b, const char *db, const char *context);
    static int Progress(void *self);
    static void Like(sqlite3_context *context, int argc, sqlite3_value **argv);
    bool ShouldStop();
    void ThrowWhyStopped() const;
    void ReleaseMemory();
    sqlite3_stmt *PrepareNew(const QString &sql);
    bool MayRead(const char *table, const char *column, const char *db, const char *context) const;
    void Attach(const QString &dbFile);
    void CreateUserViews(const TVmSrRights &rights);

    TVmSrTempBudget FTemp; // outlives the connection
    sqlite3 *FDb = nullptr;
    std::shared_ptr<TVmSrStatementCache> FCache;
    QString FSchema; // the registry's name on this connection
    TRules FRules;
    int FValueLimit = TRules().MaxValueBytes; // of the running statement
    QStringList FHidden;                      // identification columns the user may not see
    QDeadlineTimer FDeadline;
    TStop FStopped = TStop::None;
    const std::atomic<bool> *FStop = nullptr;
    QString FRefusal;
};

// The session's runner, opened on first use for the rights of its login,
// its temporary files counted against the server's, and stopped when the
// session is cancelled.
TVmSrReadOnlySql &ZVmSrReadOnlyOf(TVmSrProviderRead &read);
TVmSrReadOnlySql &ZVmSrReadOnlyOf(TVmSrCall &call);

// The refusal of a condition over an identification column.
QString ZVmSrHiddenColumnText(const QString &column);
