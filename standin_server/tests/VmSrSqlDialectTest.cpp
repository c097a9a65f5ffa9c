// The dialect pass over client SQL: what it rewrites, that string literals
// come through byte for byte, and what it refuses before SQLite sees it;
// the read-only runner that admits reading listed tables only.
#include "standin_server/VmSrSqlDialect.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "testing/StandinServiceFixture.h"
#include <gtest/gtest.h>
#include <sqlite3.h>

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
        {"(UPPER(Name) LIKE 'И%')",
         "((ZUPPER(Name) LIKE 'И%' AND ZUPPER(Name)>='И' AND ZUPPER(Name)<'И" + Last + "'))"},
        {"(ZFOLD(A.Family) LIKE'ИВ%')",
         "((ZFOLD(A.Family) LIKE'ИВ%' AND ZFOLD(A.Family)>='ИВ' AND ZFOLD(A.Family)<'ИВ" + Last + "'))"},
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
        "(A.ID='1'); DELETE FROM Id",
        "(A.ID='1') -- rest",
        "(A.ID='1') /* x */",
        "(A.ID=?)",
        "(A.ID=:id)",
        "(A.ID='1'",
        "(A.ID='1'))OR((1=1)",
        "(A.ID='1)",
        "(A.CD IN (SELECT CD FROM Ds))",
        "1=1 UNION SELECT 1",
        "[A].ID='1'",
        "PRAGMA writable_schema",
        "(A.ID='1') OR 1=(DELETE)",
        "A.SuppInfo CONTAINING",
        "(main.Id.Family IS NOT NULL)",
        "(\"TEMP\" . Id.CD = A.CD)",
        "EXPLAIN QUERY PLAN SELECT 1",
    };
    for (const QString &text : cases)
        EXPECT_THROW(ZVmSrRewriteDialect(text), EVmSrClientSql) << text.toStdString();
    EXPECT_THROW(ZVmSrRewriteDialect(QString(9000, QLatin1Char(' '))), EVmSrClientSql);
}

TEST(SqlDialect, ReadOnlyRunnerReadsListedTablesOnly)
{
    TVmSrTestRegistry registry(20);
    TVmSrDatabase &db = registry.Db;
    TVmSrQuery(db.Handle(), QStringLiteral("UPDATE Id SET Family = 'ИВАНОВ' WHERE CD = (SELECT MIN(CD) FROM Id)"))
        .Exec();
    TVmSrReadOnlySql runner(registry.File(), TVmSrRights::Load(db, 1));
    const TVmSrReadOnlySql::TRules rules{{}, {QStringLiteral("count")}, 10000};

    auto query = runner.Prepare(QStringLiteral("SELECT COUNT(*) FROM Id WHERE ZLOWER(Family) LIKE 'ив%'"), rules);
    ASSERT_TRUE(query->Step());
    EXPECT_GE(query->Value(0).toInt(), 1);

    for (const char *sql :
         {"SELECT PwdHash FROM USERINFO", "SELECT CD FROM Id WHERE EXISTS (SELECT 1 FROM USERINFO)", "DELETE FROM Id",
          "SELECT randomblob(10)", "SELECT 1; SELECT 2", "ATTACH DATABASE 'x.sqlite' AS x", "PRAGMA query_only = OFF"})
        EXPECT_THROW(runner.Prepare(QLatin1String(sql), rules), Exception) << sql;

    // A statement that runs too long stops at its limit.
    auto slow = runner.Prepare(QStringLiteral("SELECT COUNT(*) FROM Id a, Id b, Id c, Id d, Id e, Id f, Id g, Id h, "
                                              "Id i, Id j, Id k, Id l, Id m, Id n, Id o, Id p, Id q, Id r, Id s, Id t, "
                                              "Id u, Id v, Id w, Id x, Id y"),
                               {{}, {QStringLiteral("count")}, 50});
    EXPECT_THROW(slow->Step(), EDatabaseError);
    EXPECT_TRUE(runner.TimedOut());
}

// The runner's own LIKE: capitals differ from small letters, "_" takes one
// character whatever its bytes, the escape character makes "%" and "_"
// plain.
TEST(SqlDialect, ReadOnlyRunnersLikeMatchesAsTheDialectDoes)
{
    TVmSrTestRegistry registry;
    TVmSrReadOnlySql runner(registry.File(), TVmSrRights::Load(registry.Db, 1));
    const struct
    {
        const char *Test;
        QVariant Result;
    } cases[] = {
        {"'abc' LIKE 'a%'", 1},
        {"'abc' LIKE 'A%'", 0},
        {"'abc' LIKE '_b_'", 1},
        {"'Ёлка' LIKE '_лка'", 1},
        {"'Ёлка' LIKE 'ё%'", 0},
        {"'aXbXc' LIKE '%X%X%'", 1},
        {"'ab' LIKE '%a%b%c'", 0},
        {"'mississippi' LIKE '%iss%ppi'", 1},
        {"'' LIKE '%'", 1},
        {"'' LIKE '_'", 0},
        {"'a%c' LIKE 'a!%c' ESCAPE '!'", 1},
        {"'abc' LIKE 'a!%c' ESCAPE '!'", 0},
        {"'abc' NOT LIKE 'a%'", 0},
        {"NULL LIKE 'a%'", QVariant()},
    };
    for (const auto &c : cases) {
        const auto query = runner.Prepare(QStringLiteral("SELECT ") + QString::fromUtf8(c.Test), {});
        ASSERT_TRUE(query->Step()) << c.Test;
        EXPECT_EQ(query->Value(0), c.Result.isNull() ? QVariant() : QVariant(qint64(c.Result.toInt()))) << c.Test;
    }
}

TEST(SqlDialect, DatesOfTheDialectBecomeDayNumbers)
{
    const struct
    {
        QString In, Out;
    } cases[] = {
        {"EXTRACT(YEAR FROM Z_3.DsSDate + CAST('15.04.1960' AS DATE))", "ZEXTRACT('YEAR', Z_3.DsSDate + (0))"},
        {"DateDiff(YEAR,\r\nx + CAST('15.04.1960' AS DATE),\r\ny)", "ZDATEDIFF('YEAR',\r\nx + (0),\r\ny)"},
        {"x < CAST('01.01.2000' AS DATE)", "x < (14505)"},
        {"'EXTRACT(YEAR FROM CAST(''1.1.2000'' AS DATE))'", "'EXTRACT(YEAR FROM CAST(''1.1.2000'' AS DATE))'"},
        {"a /* kept out */ + b -- to the end\r\n+ c", "a   + b  + c"},
        // Aliases the select list gives are grouped by their position.
        {"SELECT Z.Sex AS Sex, COUNT(x) AS N, Z.CD AS TempCD FROM t AS Z GROUP BY Sex, TempCD",
         "SELECT Z.Sex AS Sex, COUNT(x) AS N, Z.CD AS TempCD FROM t AS Z GROUP BY 1, 3"},
        {"SELECT Q.Sex FROM (SELECT a AS Sex FROM t GROUP BY Sex) AS Q GROUP BY Sex",
         "SELECT Q.Sex FROM (SELECT a AS Sex FROM t GROUP BY 1) AS Q GROUP BY Sex"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZVmSrRewriteDialect(c.In, {true, 8192, true}), c.Out) << c.In.toStdString();
    EXPECT_THROW(ZVmSrRewriteDialect("a /* open", {true, 8192, true}), EVmSrClientSql);

    // The functions over day numbers, against dates worked out by hand:
    // day 0 is Friday 15.04.1960; day 14505 is 01.01.2000, a Saturday;
    // 29.02.1964 is day 1415.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ZVmSrRegisterDialectFunctions(db);
    const struct
    {
        const char *Sql;
        qint64 Value;
    } values[] = {
        {"ZEXTRACT('YEAR', 14505)", 2000},
        {"ZEXTRACT('MONTH', 1415)", 2},
        {"ZEXTRACT('DAY', 1415)", 29},
        {"ZEXTRACT('WEEKDAY', 14505)", 6},
        {"ZEXTRACT('YEARDAY', 14505)", 0},
        {"ZEXTRACT('YEAR', -1)", 1960},
        {"ZDATEDIFF('YEAR', 1415, 14505)", 36},
        {"ZDATEDIFF('MONTH', 1415, 14505)", 431},
        {"ZDATEDIFF('DAY', 1415, 14505)", 13090},
        {"BIN_SHR(16777216 * 3 + 5, 24)", 3},
        {"MINVALUE(7, 18, 3)", 3},
        {"MAXVALUE(7, 18, 3)", 18},
        {"TRUNC(-7.9)", -7},
    };
    for (const auto &v : values) {
        TVmSrQuery query(db, QStringLiteral("SELECT ") + QLatin1String(v.Sql));
        ASSERT_TRUE(query.Step());
        EXPECT_EQ(query.Value(0).toLongLong(), v.Value) << v.Sql;
    }
    TVmSrQuery null(db, QStringLiteral("SELECT ZEXTRACT('YEAR', NULL), MINVALUE(1, NULL)"));
    ASSERT_TRUE(null.Step());
    EXPECT_TRUE(null.Value(0).isNull() && null.Value(1).isNull());
    sqlite3_close(db);
}
