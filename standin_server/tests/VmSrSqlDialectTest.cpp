// The dialect pass over client SQL: what it rewrites, that string literals
// come through byte for byte, and what it refuses before SQLite sees it;
// the read-only runner that admits reading listed tables only.
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrSqlDialect.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Last = QString::fromUcs4(U"\U0010FFFF", 1);

} // namespace

TEST(SqlDialect, RewritesTheOriginalDialect)
{
    const struct
    {
        QString In, Out;
    } cases[] = {
        {"(LOWER(A.Family) LIKE'%ив%')", "(ZLOWER(A.Family) LIKE'%ив%')"},
        {"(LOWER(A.Family) LIKE'ив%')",
         "((ZLOWER(A.Family) LIKE'ив%' AND ZLOWER(A.Family)>='ив' AND ZLOWER(A.Family)<'ив" + Last + "'))"},
        {"(UPPER(Name) LIKE 'И%')", "((ZUPPER(Name) LIKE 'И%' AND ZUPPER(Name)>='И' AND ZUPPER(Name)<'И" + Last + "'))"},
        {"NOT LOWER(x) LIKE 'a%'", "NOT (ZLOWER(x) LIKE 'a%' AND ZLOWER(x)>='a' AND ZLOWER(x)<'a" + Last + "')"},
        {"LOWER(x) NOT LIKE 'a%'", "ZLOWER(x) NOT LIKE 'a%'"},
        {"CONTAINING(x, 'a')", "CONTAINING(x, 'a')"},
        {"(A.SuppInfo CONTAINING 'Лесная')", "(CONTAINING(A.SuppInfo,'Лесная'))"},
        {"LOWER(A.SuppInfo) CONTAINING (x)", "CONTAINING(ZLOWER(A.SuppInfo),(x))"},
        {"(BIN_AND(A.CD,16777215)=5)", "(BIN_AND(A.CD,16777215)=5)"},
        {"(SELECT FIRST 1 D.Top FROM Ds D WHERE D.CD=A.CD)", "(SELECT D.Top FROM Ds D WHERE D.CD=A.CD LIMIT 1 )"},
        // Literals keep what looks like code inside them.
        {"(A.ID='x''; DROP TABLE Id; --')", "(A.ID='x''; DROP TABLE Id; --')"},
        {"(MapNumber='LOWER(''a'') CONTAINING /* ?')", "(MapNumber='LOWER(''a'') CONTAINING /* ?')"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZVmSrRewriteDialect(c.In, {true}), c.Out) << c.In.toStdString();
}

TEST(SqlDialect, RefusesWhatAConditionNeverHolds)
{
    const QString cases[] = {
        "(A.ID='1'); DELETE FROM Id",   "(A.ID='1') -- rest",       "(A.ID='1') /* x */", "(A.ID=?)",
        "(A.ID=:id)",                   "(A.ID='1'",                "(A.ID='1'))OR((1=1)", "(A.ID='1)",
        "(A.CD IN (SELECT CD FROM Ds))", "1=1 UNION SELECT 1",      "[A].ID='1'",          "PRAGMA writable_schema",
        "(A.ID='1') OR 1=(DELETE)",     "A.SuppInfo CONTAINING",
    };
    for (const QString &text : cases)
        EXPECT_THROW(ZVmSrRewriteDialect(text), EVmSrClientSql) << text.toStdString();
    EXPECT_THROW(ZVmSrRewriteDialect(QString(9000, QLatin1Char(' '))), EVmSrClientSql);
}

TEST(SqlDialect, ReadOnlyRunnerReadsListedTablesOnly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.sqlite"));
    TVmSrDatabase::Create(file, QStringLiteral("CREATE TABLE Id (CD INTEGER, Family VARCHAR(24));"
                                               "CREATE TABLE USERINFO (CD INTEGER, PwdHash BLOB);"
                                               "INSERT INTO Id VALUES (1, 'ИВАНОВ'), (2, 'ПЕТРОВ');"));
    TVmSrReadOnlySql runner(file);
    const TVmSrReadOnlySql::TRules rules{{QStringLiteral("Id")}, {}, 10000};

    auto query = runner.Prepare(QStringLiteral("SELECT CD FROM Id WHERE ZLOWER(Family) LIKE 'ив%'"), rules);
    ASSERT_TRUE(query->Step());
    EXPECT_EQ(query->Value(0).toInt(), 1);
    EXPECT_FALSE(query->Step());

    for (const char *sql : {"SELECT PwdHash FROM USERINFO", "SELECT CD FROM Id WHERE EXISTS (SELECT 1 FROM USERINFO)",
                            "DELETE FROM Id", "SELECT randomblob(10)", "SELECT 1; SELECT 2",
                            "ATTACH DATABASE 'x.sqlite' AS x", "PRAGMA query_only = OFF"})
        EXPECT_THROW(runner.Prepare(QLatin1String(sql), rules), Exception) << sql;

    // A statement that runs too long stops at its limit.
    auto slow = runner.Prepare(QStringLiteral("SELECT COUNT(*) FROM Id a, Id b, Id c, Id d, Id e, Id f, Id g, Id h, "
                                              "Id i, Id j, Id k, Id l, Id m, Id n, Id o, Id p, Id q, Id r, Id s, Id t, "
                                              "Id u, Id v, Id w, Id x, Id y"),
                               {{QStringLiteral("Id")}, {QStringLiteral("count")}, 50});
    EXPECT_THROW(slow->Step(), EDatabaseError);
    EXPECT_TRUE(runner.TimedOut());
}
