/*
 * Keeps one cache per open connection in a map guarded by a single mutex, and implements lending
 * within each cache. Take removes a statement so that only one query holds it. Give resets the
 * statement and puts it at the front of a list ordered by recency, finalizing the one at the back
 * once the list exceeds capacity. Invalidate raises a generation counter, so Give finalizes
 * statements lent before it. After Close, every statement given back is finalized and no derived
 * text is kept.
 */
#include "standin_server/VmSrStatementCache.h"
#include <mutex>
#include <sqlite3.h>

namespace {

// The caches of the open connections, by connection.
struct TRegistry
{
    std::mutex Lock;
    QHash<sqlite3 *, std::shared_ptr<TVmSrStatementCache>> Caches;
};

// Never destroyed: a connection may close while the program ends.
TRegistry &Registry()
{
    static TRegistry *registry = new TRegistry;
    return *registry;
}

} // namespace

TVmSrStatementCache::~TVmSrStatementCache()
{
    Close();
}

std::shared_ptr<TVmSrStatementCache> TVmSrStatementCache::Attach(sqlite3 *db)
{
    auto cache = std::make_shared<TVmSrStatementCache>();
    TRegistry &registry = Registry();
    const std::lock_guard<std::mutex> guard(registry.Lock);
    registry.Caches.insert(db, cache);
    return cache;
}

void TVmSrStatementCache::Detach(sqlite3 *db)
{
    std::shared_ptr<TVmSrStatementCache> cache;
    {
        TRegistry &registry = Registry();
        const std::lock_guard<std::mutex> guard(registry.Lock);
        // The entry leaves the map under the lock, but Close runs after the lock is released; a
        // query still holding the shared pointer keeps the cache alive, and its later Give
        // finalizes the statement.
        cache = registry.Caches.take(db);
    }
    if (cache)
        cache->Close();
}

std::shared_ptr<TVmSrStatementCache> TVmSrStatementCache::For(sqlite3 *db)
{
    TRegistry &registry = Registry();
    const std::lock_guard<std::mutex> guard(registry.Lock);
    return registry.Caches.value(db);
}

TVmSrStatementCache::TLoan TVmSrStatementCache::Take(const QString &sql)
{
    const auto found = FBySql.constFind(sql);
    // Null with the current generation: the caller prepares the statement itself and gives it back
    // under that generation.
    if (found == FBySql.constEnd())
        return {nullptr, FGeneration};
    const auto entry = found.value();
    sqlite3_stmt *stmt = entry->Stmt;
    // Both the index and the list entry go, so a second Take of the same text finds nothing until
    // Give, and no statement is lent twice.
    FBySql.erase(found);
    FOrder.erase(entry);
    return {stmt, FGeneration};
}

// A statement that SQLite had to prepare again while it ran tells that the
// connection has seen a change of the schema: the kept ones were all
// prepared before it.
void TVmSrStatementCache::Give(const QString &sql, sqlite3_stmt *stmt, quint64 generation)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // The final 1 resets the counter, so each reprepare is reported once; Invalidate raises the
    // generation before the check below, so this statement is finalized as well.
    if (sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 1) > 0)
        Invalidate();
    // A text already kept means two queries prepared it at once; the second one given back is
    // finalized.
    if (FClosed || generation != FGeneration || FBySql.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    FOrder.push_front({sql, stmt});
    FBySql.insert(sql, FOrder.begin());
    // With capacity 128, the 129th distinct text given back evicts the one given back longest ago.
    if (FOrder.size() > std::size_t(FCapacity)) {
        FBySql.remove(FOrder.back().Sql);
        sqlite3_finalize(FOrder.back().Stmt);
        FOrder.pop_back();
    }
}

QString TVmSrStatementCache::Derived(const QString &key, const std::function<QString()> &make)
{
    const auto found = FDerived.constFind(key);
    if (found != FDerived.constEnd())
        return found.value();
    const QString made = make();
    if (!FClosed)
        FDerived.insert(key, made);
    return made;
}

void TVmSrStatementCache::Invalidate()
{
    Clear();
    // Statements lent before this carry the old number, so Give finalizes them.
    ++FGeneration;
}

void TVmSrStatementCache::Clear()
{
    for (const TEntry &entry : FOrder)
        sqlite3_finalize(entry.Stmt);
    FOrder.clear();
    FBySql.clear();
    FDerived.clear();
}

void TVmSrStatementCache::Close()
{
    Clear();
    FClosed = true;
}
