#pragma once
// The stand-in server's registry: one SQLite file. Every value from a
// client reaches SQL only as a bound parameter.
#include "platform/core/SysUtils.h"
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TVmSrCallSession;
class TVmSrStatementCache;

struct sqlite3;
struct sqlite3_stmt;

class TVmSrQuery
{
public:
    // On a connection of a TVmSrDatabase the statement comes from, and goes
    // back to, the connection's statement cache.
    TVmSrQuery(sqlite3 *db, const QString &sql);
    // Takes over a statement already prepared on the connection.
    TVmSrQuery(sqlite3 *db, sqlite3_stmt *stmt) : FDb(db), FStmt(stmt) {}
    // Takes over a statement lent by, or prepared for, a cache of the
    // connection's: it goes back to the cache under key.
    TVmSrQuery(sqlite3 *db, sqlite3_stmt *stmt, std::shared_ptr<TVmSrStatementCache> cache, const QString &key,
               quint64 generation)
        : FDb(db), FStmt(stmt), FCache(std::move(cache)), FSql(key), FGeneration(generation)
    {}
    ~TVmSrQuery();
    TVmSrQuery(const TVmSrQuery &) = delete;
    TVmSrQuery &operator=(const TVmSrQuery &) = delete;

    // Binds by position, from 1. Null, integers, doubles, texts, byte arrays.
    TVmSrQuery &Bind(int index, const QVariant &value);
    // Next row; false at the end. Raises EDatabaseError on failure.
    bool Step();
    // Runs a statement that returns no rows.
    void Exec();
    // Ready to run again with new bindings.
    void Reset();

    int ColumnCount() const;
    QString ColumnName(int i) const;
    QString ColumnDeclType(int i) const; // as declared in the table, upper case
    QVariant Value(int i) const;         // null, qint64, double, QString or QByteArray
    sqlite3_stmt *Handle() const { return FStmt; }

private:
    [[noreturn]] void Fail() const;

    sqlite3 *FDb;
    sqlite3_stmt *FStmt = nullptr;
    std::shared_ptr<TVmSrStatementCache> FCache; // the statement's lender, if any
    QString FSql;
    quint64 FGeneration = 0;
};

class TVmSrDatabase
{
public:
    TVmSrDatabase() = default;
    ~TVmSrDatabase();
    TVmSrDatabase(const TVmSrDatabase &) = delete;
    TVmSrDatabase &operator=(const TVmSrDatabase &) = delete;

    // Opens an existing registry; EDatabaseError when it cannot.
    void Open(const QString &fileName);
    // Creates a new registry from the seed script, then fill (demo data);
    // refuses an existing file. The file appears complete or not at all,
    // readable by its owner only.
    static void Create(const QString &fileName, const QString &seedSql,
                       const std::function<void(TVmSrDatabase &)> &fill = {});
    void Close();
    // The calling thread's own connection to the file, opened on first
    // use and closed when the thread ends.
    static TVmSrDatabase &ForThisThread(const QString &fileName);
    bool IsOpen() const { return FDb != nullptr; }
    QString FileName() const { return FFileName; }

    // Runs a script of statements without parameters (schema, seed).
    void ExecScript(const QString &sql);
    sqlite3 *Handle() const { return FDb; }
    // The call the connection answers now, whose session its transactions
    // save for; none outside a session's call.
    TVmSrCallSession *CallSession() const { return FCallSession; }

    // Refuses a damaged registry file (PRAGMA quick_check) with what is
    // wrong; a missing file is left to Open.
    static void QuickCheck(const QString &fileName);
    // Removes the journal files (-journal, -wal, -shm) beside a file.
    static void RemoveJournals(const QString &fileName);

private:
    sqlite3 *FDb = nullptr;
    QString FFileName;
    std::shared_ptr<TVmSrStatementCache> FStatements;
    TVmSrCallSession *FCallSession = nullptr;
    friend class TVmSrCallSession;
};

// Raised by a transaction of a session the server ended: it is refused
// before it begins or at its commit, and nothing of it is stored.
class EVmSrSessionEnded : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// What a session's saves are held to (the session implements it): each
// begins and commits only while the server has not ended the session.
class IVmSrSaveGate
{
public:
    virtual ~IVmSrSaveGate() = default;
    // False, and nothing begun, once the session has ended.
    virtual bool BeginSaveUnlessEnded() = 0;
    virtual void EndSave() = 0;
    // Runs the step unless the session has ended; its end waits for it.
    virtual bool RunUnlessEnded(const std::function<void()> &step) = 0;
    virtual std::optional<QString> EndedWith() const = 0;
};

// For the time of a call of a working session, the transactions on the
// connection are that session's saves: each begins and commits only while
// the server has not ended the session (TVmSrTransaction), so that no save
// is stored after its session's end. Calls may nest (the inner one's
// session holds until it returns).
class TVmSrCallSession
{
public:
    TVmSrCallSession(TVmSrDatabase &db, IVmSrSaveGate &session);
    ~TVmSrCallSession();
    TVmSrCallSession(const TVmSrCallSession &) = delete;
    TVmSrCallSession &operator=(const TVmSrCallSession &) = delete;

    IVmSrSaveGate &Session() const { return FSession; }
    // A transaction of the call was refused for the session's end.
    bool Refused() const { return FRefused; }
    [[noreturn]] void Refuse();

private:
    TVmSrDatabase &FDb;
    IVmSrSaveGate &FSession;
    TVmSrCallSession *FOuter;
    bool FRefused = false;
};

// The seed script kept with the server.
QString ZVmSrSeedSql();

// Bounds SQLite's heap in the whole process: cached pages are given back
// above half of it, and an allocation past it fails.
void ZVmSrLimitSqliteHeap(qint64 bytes);

// A transaction that rolls back unless committed. Within a session's call
// (TVmSrCallSession) it is that session's save: raises EVmSrSessionEnded
// when the session has ended before it begins or as it commits.
class TVmSrTransaction
{
public:
    explicit TVmSrTransaction(TVmSrDatabase &db);
    ~TVmSrTransaction();
    TVmSrTransaction(const TVmSrTransaction &) = delete;
    TVmSrTransaction &operator=(const TVmSrTransaction &) = delete;
    // stored: what else the call keeps once its writes are stored, done
    // with the commit, so that an end sees both or neither.
    void Commit(const std::function<void()> &stored = {});

private:
    TVmSrDatabase &FDb;
    TVmSrCallSession *FCall;
    bool FDone = false;
};
