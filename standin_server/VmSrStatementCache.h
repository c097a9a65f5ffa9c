#pragma once
// Prepared statements of one registry connection, kept for reuse by their
// SQL text: preparing takes longer than running most of the server's
// statements. A kept statement is lent to one query at a time and comes
// back reset, its bindings cleared. A change of the registry's schema
// drops the kept statements (they describe the columns as they were) and,
// when they come back, those lent before it: a change made through this
// connection's scripts at once, one made by another connection as soon as
// this connection notices it, which is when a statement runs. Closing the
// connection drops them all. At most Capacity statements are kept, the
// least recently used going first, whatever texts the clients make the
// server run. Texts made from the schema are kept beside them and dropped
// with them.
#include <QHash>
#include <QString>
#include <functional>
#include <list>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class TVmSrStatementCache
{
public:
    static constexpr int Capacity = 128;

    // A statement lent out: null when none is kept for the text, and the
    // generation of the schema it belongs to.
    struct TLoan
    {
        sqlite3_stmt *Stmt = nullptr;
        quint64 Generation = 0;
    };

    // A cache of its own, outside the connections' registry, keeps at most
    // capacity statements.
    explicit TVmSrStatementCache(int capacity = Capacity) : FCapacity(capacity) {}
    ~TVmSrStatementCache();
    TVmSrStatementCache(const TVmSrStatementCache &) = delete;
    TVmSrStatementCache &operator=(const TVmSrStatementCache &) = delete;

    // Creates the cache of a connection that is being opened; For finds it
    // until Detach, which drops every statement it keeps.
    static std::shared_ptr<TVmSrStatementCache> Attach(sqlite3 *db);
    static void Detach(sqlite3 *db);
    // The cache of the connection; null for one that has none.
    static std::shared_ptr<TVmSrStatementCache> For(sqlite3 *db);

    // A kept statement of the text, taken out of the cache.
    TLoan Take(const QString &sql);
    // Takes back a statement of the text, lent or newly prepared under the
    // generation given; one it cannot keep is finalized.
    void Give(const QString &sql, sqlite3_stmt *stmt, quint64 generation);
    // A text made from the schema (a table's columns): made once and kept
    // under the key until the schema changes, as the statements are.
    QString Derived(const QString &key, const std::function<QString()> &make);
    // The schema may have changed: nothing kept or lent until now is kept.
    void Invalidate();
    int Size() const { return int(FOrder.size()); }

private:
    struct TEntry
    {
        QString Sql;
        sqlite3_stmt *Stmt;
    };

    void Clear();
    void Close();

    int FCapacity;
    quint64 FGeneration = 0;
    bool FClosed = false;
    std::list<TEntry> FOrder; // most recently given back first
    QHash<QString, std::list<TEntry>::iterator> FBySql;
    QHash<QString, QString> FDerived;
};
