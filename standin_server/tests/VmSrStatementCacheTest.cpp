#include "standin_server/VmSrStatementCache.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrFoldedNames.h"
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class StatementCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = dir.filePath("registry.sqlite");
        TVmSrDatabase::Create(file, "CREATE TABLE T (K INTEGER PRIMARY KEY, A INTEGER);"
                                    "INSERT INTO T VALUES (1, 10), (2, 20);");
        db.Open(file);
    }

    // How many times the statement has been run, over all its uses.
    static int Runs(const TVmSrQuery &query) { return sqlite3_stmt_status(query.Handle(), SQLITE_STMTSTATUS_RUN, 0); }

    QTemporaryDir dir;
    QString file;
    TVmSrDatabase db;
};

TEST_F(StatementCache, ATextIsPreparedOnceAndComesBackWithoutItsBindings)
{
    const QString sql = "SELECT COUNT(*) FROM T WHERE K = ? OR ? IS NULL";
    for (int use = 1; use <= 3; ++use) {
        TVmSrQuery query(db.Handle(), sql);
        if (use == 1)
            query.Bind(1, 1).Bind(2, 0);
        ASSERT_TRUE(query.Step());
        // The second parameter left unbound on a reused statement is null.
        EXPECT_EQ(query.Value(0).toInt(), use == 1 ? 1 : 2);
        EXPECT_EQ(Runs(query), use);
    }
}

TEST_F(StatementCache, QueriesOfOneTextAtOnceEachHaveTheirOwnStatement)
{
    TVmSrQuery outer(db.Handle(), "SELECT K FROM T ORDER BY K");
    ASSERT_TRUE(outer.Step());
    {
        TVmSrQuery inner(db.Handle(), "SELECT K FROM T ORDER BY K");
        EXPECT_NE(inner.Handle(), outer.Handle());
        while (inner.Step()) {}
    }
    ASSERT_TRUE(outer.Step());
    EXPECT_EQ(outer.Value(0).toInt(), 2);
}

// A kept "SELECT *" would describe the columns as they were until its
// first step: it goes once the connection knows of the change, whether it
// made it through a script or another connection did and a statement of
// this one ran since.
TEST_F(StatementCache, ASchemaChangeDropsTheKeptStatements)
{
    const QString sql = "SELECT * FROM T";
    const auto keep = [&] {
        TVmSrQuery(db.Handle(), sql).Step();
        TVmSrQuery kept(db.Handle(), sql);
        ASSERT_EQ(Runs(kept), 1);
    };
    const auto expectColumns = [&](int count) {
        TVmSrQuery query(db.Handle(), sql);
        EXPECT_EQ(query.ColumnCount(), count);
        EXPECT_EQ(Runs(query), 0);
    };

    keep();
    db.ExecScript("ALTER TABLE T ADD COLUMN B INTEGER DEFAULT 7");
    expectColumns(3);

    keep();
    {
        TVmSrDatabase other;
        other.Open(file);
        other.ExecScript("ALTER TABLE T ADD COLUMN C INTEGER");
    }
    TVmSrQuery(db.Handle(), "SELECT COUNT(*) FROM T").Step();
    expectColumns(4);
}

// A card table's columns are read from the schema once, and again only
// after a change of the schema, whichever connection made it.
TEST_F(StatementCache, ATablesColumnsAreReadOnceForEachSchema)
{
    int reads = 0;
    sqlite3_trace_v2(
        db.Handle(), SQLITE_TRACE_STMT,
        [](unsigned, void *counter, void *, void *sql) {
            if (std::strstr(static_cast<const char *>(sql), "pragma_table_info"))
                ++*static_cast<int *>(counter);
            return 0;
        },
        &reads);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ZVmSrColumnsWithoutFolds(db.Handle(), "T"), "K, A");
    EXPECT_EQ(reads, 1);

    db.ExecScript("ALTER TABLE T ADD COLUMN B INTEGER");
    EXPECT_EQ(ZVmSrColumnsWithoutFolds(db.Handle(), "T"), "K, A, B");
    {
        TVmSrDatabase other;
        other.Open(file);
        other.ExecScript("ALTER TABLE T ADD COLUMN C INTEGER");
    }
    TVmSrQuery(db.Handle(), "SELECT COUNT(*) FROM T").Step();
    EXPECT_EQ(ZVmSrColumnsWithoutFolds(db.Handle(), "T"), "K, A, B, C");
    EXPECT_EQ(ZVmSrColumnsWithoutFolds(db.Handle(), "T"), "K, A, B, C");
    EXPECT_EQ(reads, 3);
}

TEST_F(StatementCache, KeepsAtMostItsCapacityOfTexts)
{
    for (int i = 0; i < TVmSrStatementCache::Capacity + 40; ++i)
        TVmSrQuery(db.Handle(), QStringLiteral("SELECT %1").arg(i)).Step();
    EXPECT_EQ(TVmSrStatementCache::For(db.Handle())->Size(), TVmSrStatementCache::Capacity);
    // The most recent ones are kept.
    TVmSrQuery recent(db.Handle(), QStringLiteral("SELECT %1").arg(TVmSrStatementCache::Capacity + 39));
    EXPECT_EQ(Runs(recent), 1);
}

// A query that outlives its connection's close finalizes its statement
// instead of handing it to a cache that is gone (the sanitizer watches).
TEST_F(StatementCache, AQueryMayOutliveTheCloseOfItsConnection)
{
    sqlite3 *closed = db.Handle();
    auto query = std::make_unique<TVmSrQuery>(closed, "SELECT K FROM T");
    ASSERT_TRUE(query->Step());
    db.Close();
    EXPECT_FALSE(TVmSrStatementCache::For(closed));
    query.reset();
    db.Open(file);
    TVmSrQuery again(db.Handle(), "SELECT K FROM T");
    EXPECT_EQ(Runs(again), 0);
}

} // namespace
