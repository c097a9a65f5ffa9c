#pragma once
// Client-built SQL run where it can only read: a second connection to the
// registry, opened read-only, on which every card table's name stands for
// that table as the user may see it (a temporary view of the same name:
// his access level and districts, the identification columns null without
// the right), whatever the spelling of the name. Its authorizer admits
// reading the card tables through those views, the listed tables and the
// listed functions and nothing else, one statement per text, and a time
// limit after which the running statement stops.
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrLimits.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrSqlDialect.h"
#include <QDeadlineTimer>
#include <QStringList>
#include <atomic>
#include <memory>

class TVmSrSession;

class TVmSrReadOnlySql
{
public:
    struct TRules
    {
        QStringList Tables;    // readable tables besides the card tables
        QStringList Functions; // callable beyond the dialect's and LIKE
        int TimeLimitMs = 10000;
        int MaxSqlBytes = 1 << 16; // the longest statement, in UTF-8 bytes
        // Identification columns the user may not see are refused rather
        // than read as nulls: conditions that would otherwise ask about them.
        bool RefuseHiddenColumns = false;
    };

    // Opens the registry file read-only for a user of these rights;
    // EDatabaseError when it cannot.
    TVmSrReadOnlySql(const QString &dbFile, const TVmSrRights &rights);
    // The same registry file as the server's connection.
    static std::unique_ptr<TVmSrReadOnlySql> ForDatabase(TVmSrDatabase &db, const TVmSrRights &rights);
    ~TVmSrReadOnlySql();
    TVmSrReadOnlySql(const TVmSrReadOnlySql &) = delete;
    TVmSrReadOnlySql &operator=(const TVmSrReadOnlySql &) = delete;

    // Prepares exactly one statement under the rules; its time limit runs
    // from here. EVmSrClientSql when the text is more than one statement or
    // touches anything the rules do not admit.
    std::unique_ptr<TVmSrQuery> Prepare(const QString &sql, const TRules &rules);
    // The last statement stopped at its time limit.
    bool TimedOut() const { return FTimedOut; }
    // Stops the running statement as soon as the flag is set (the session
    // ended); an error of the statement follows.
    void StopWhen(const std::atomic<bool> *flag) { FStop = flag; }

private:
    static int Authorize(void *self, int action, const char *a, const char *b, const char *db, const char *view);
    static int Progress(void *self);
    bool MayRead(const char *table, const char *column, const char *db, const char *view) const;
    void CreateUserViews(const TVmSrRights &rights);

    sqlite3 *FDb = nullptr;
    TRules FRules;
    QStringList FHidden; // identification columns the user may not see
    QDeadlineTimer FDeadline;
    bool FTimedOut = false;
    const std::atomic<bool> *FStop = nullptr;
    QString FRefusal;
};

// The session's runner, opened on first use for the rights of its login
// and stopped when the session is cancelled.
TVmSrReadOnlySql &ZVmSrReadOnlyOf(TVmSrSession &session, TVmSrDatabase &db);

// The refusal of a condition over an identification column.
QString ZVmSrHiddenColumnText(const QString &column);
