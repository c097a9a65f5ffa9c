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

TRegistry &Registry()
{
    static TRegistry registry;
    return registry;
}

} // namespace

// The schema as the connection opens is the one its statements start from.
TVmSrStatementCache::TVmSrStatementCache(sqlite3 *db) : FDb(db)
{
    SchemaChanged();
}

TVmSrStatementCache::~TVmSrStatementCache()
{
    Close();
}

std::shared_ptr<TVmSrStatementCache> TVmSrStatementCache::Attach(sqlite3 *db)
{
    auto cache = std::make_shared<TVmSrStatementCache>(db);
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
    if (SchemaChanged()) {
        Clear();
        ++FGeneration;
        ReloadSchema();
    }
    const auto found = FBySql.constFind(sql);
    if (found == FBySql.constEnd())
        return {nullptr, FGeneration};
    const auto entry = found.value();
    sqlite3_stmt *stmt = entry->Stmt;
    FBySql.erase(found);
    FOrder.erase(entry);
    return {stmt, FGeneration};
}

void TVmSrStatementCache::Give(const QString &sql, sqlite3_stmt *stmt, quint64 generation)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (FClosed || generation != FGeneration || FBySql.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    FOrder.push_front({sql, stmt});
    FBySql.insert(sql, FOrder.begin());
    if (FOrder.size() > std::size_t(Capacity)) {
        FBySql.remove(FOrder.back().Sql);
        sqlite3_finalize(FOrder.back().Stmt);
        FOrder.pop_back();
    }
}

// The schema cookie of the registry file, which every change of a table or
// an index moves on; a failure to read it counts as a change.
bool TVmSrStatementCache::SchemaChanged()
{
    if (!FSchemaVersion
        && sqlite3_prepare_v2(FDb, "PRAGMA schema_version", -1, &FSchemaVersion, nullptr) != SQLITE_OK)
        return true;
    qint64 version = -1;
    if (sqlite3_step(FSchemaVersion) == SQLITE_ROW)
        version = sqlite3_column_int64(FSchemaVersion, 0);
    sqlite3_reset(FSchemaVersion);
    const bool changed = version < 0 || version != FSchemaSeen;
    FSchemaSeen = version;
    return changed;
}

// The connection reads the schema again only when a statement that reads a
// table runs; until then a statement prepared anew would still describe
// the columns as they were.
void TVmSrStatementCache::ReloadSchema()
{
    sqlite3_exec(FDb, "SELECT 1 FROM sqlite_master LIMIT 0", nullptr, nullptr, nullptr);
}

void TVmSrStatementCache::Clear()
{
    for (const TEntry &entry : FOrder)
        sqlite3_finalize(entry.Stmt);
    FOrder.clear();
    FBySql.clear();
}

void TVmSrStatementCache::Close()
{
    Clear();
    sqlite3_finalize(FSchemaVersion);
    FSchemaVersion = nullptr;
    FClosed = true;
}
