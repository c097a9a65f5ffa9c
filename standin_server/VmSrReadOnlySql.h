#pragma once
// Client-built SQL run where it can only read: a second connection to the
// registry, opened read-only, whose authorizer admits reading the listed
// tables and calling the listed functions and nothing else, one statement
// per text, and a time limit after which the running statement stops.
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrSqlDialect.h"
#include <QDeadlineTimer>
#include <QStringList>
#include <memory>

class TVmSrReadOnlySql
{
public:
    struct TRules
    {
        QStringList Tables;    // readable tables
        QStringList Functions; // callable beyond the dialect's and LIKE
        int TimeLimitMs = 10000;
        int MaxSqlBytes = 1 << 16; // the longest statement, in UTF-8 bytes
    };

    // Opens the registry file read-only; EDatabaseError when it cannot.
    explicit TVmSrReadOnlySql(const QString &dbFile);
    ~TVmSrReadOnlySql();
    TVmSrReadOnlySql(const TVmSrReadOnlySql &) = delete;
    TVmSrReadOnlySql &operator=(const TVmSrReadOnlySql &) = delete;

    // Prepares exactly one statement under the rules; its time limit runs
    // from here. EVmSrClientSql when the text is more than one statement or
    // touches anything the rules do not admit.
    std::unique_ptr<TVmSrQuery> Prepare(const QString &sql, const TRules &rules);
    // The last statement stopped at its time limit.
    bool TimedOut() const { return FTimedOut; }

private:
    static int Authorize(void *self, int action, const char *a, const char *b, const char *db, const char *trigger);
    static int Progress(void *self);

    sqlite3 *FDb = nullptr;
    TRules FRules;
    QDeadlineTimer FDeadline;
    bool FTimedOut = false;
    QString FRefusal;
};
