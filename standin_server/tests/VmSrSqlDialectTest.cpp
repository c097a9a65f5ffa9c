// The dialect pass over client SQL: what it rewrites, that string literals
// come through byte for byte, and what it refuses before SQLite sees it;
// the read-only runner that admits reading listed tables only.
#include "standin_server/VmSrSqlDialect.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "testing/StandinServiceFixture.h"
#include <QDate>
#include <QElapsedTimer>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>

namespace {

const QString Last = QString::fromUcs4(U"\U0010FFFF", 1);

} // namespace

TEST(SqlDialect, RewritesTheServersDialect)
{
    const struct
    {
        QString In, Out;
    } cases[] = {
        {"(LOWER(A.Family) LIKE'%ив%')", "(ZLOWER(A.Family) LIKE'%ив%')"},
        {"(UPPER(Name) LIKE 'И%')", "(ZUPPER(Name) LIKE 'И%')"},
        {"(A.SuppInfo CONTAINING 'Лесная')", "(A.SuppInfo MATCH 'Лесная')"},
        {"LOWER(A.SuppInfo) NOT CONTAINING (x)", "ZLOWER(A.SuppInfo) NOT MATCH (x)"},
        {"(BIN_AND(A.CD,16777215)=5)", "(((A.CD)&(16777215))=5)"},
        {"BIN_AND(BIN_AND(a, 3), f(b, c))", "((((a)&( 3)))&( f(b, c)))"},
        {"(SELECT FIRST 1 D.Top FROM Ds D WHERE D.CD=A.CD)", "(SELECT D.Top FROM Ds D WHERE D.CD=A.CD LIMIT 1 )"},
        // Without folded columns the name's form stays a computation.
        {"(REPLACE(UPPER(A.Family),'Ё','Е') LIKE'ИВ%')", "(REPLACE(ZUPPER(A.Family),'Ё','Е') LIKE'ИВ%')"},
        // Literals keep what looks like code inside them.
        {"(A.ID='x''; DROP TABLE Id; --')", "(A.ID='x''; DROP TABLE Id; --')"},
        {"(MapNumber='LOWER(''a'') CONTAINING /* ?')", "(MapNumber='LOWER(''a'') CONTAINING /* ?')"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZVmSrRewriteDialect(c.In, {.AllowSubqueries = true}), c.Out) << c.In.toStdString();
}

// The names' folded form over a column the registry keeps folded reads
// that column, and a prefix LIKE over it gains the range its index serves.
TEST(SqlDialect, FoldedNamesReadTheirFoldedColumns)
{
    const TVmSrDialectRules rules{.FoldedColumns = {{"FAMILY", "FamilyFold"}, {"NAME", "NameFold"}}};
    const struct
    {
        QString In, Out;
    } cases[] = {
        {"(REPLACE(UPPER(A.Family),'Ё','Е') LIKE'ИВ%')",
         "((A.FamilyFold LIKE'ИВ%' AND A.FamilyFold>='ИВ' AND A.FamilyFold<'ИВ" + Last + "'))"},
        {"(replace ( upper ( Family ) , 'Ё' , 'Е' )='ИВАНОВ')", "(FamilyFold='ИВАНОВ')"},
        {"NOT REPLACE(UPPER(Name),'Ё','Е') LIKE 'И%'",
         "NOT (NameFold LIKE 'И%' AND NameFold>='И' AND NameFold<'И" + Last + "')"},
        {"REPLACE(UPPER(Name),'Ё','Е') NOT LIKE 'И%'", "NameFold NOT LIKE 'И%'"},
        {"REPLACE(UPPER(Name),'Ё','Е') LIKE '%И%'", "NameFold LIKE '%И%'"},
        // Another column, another replacement or no UPPER: computed as written.
        {"REPLACE(UPPER(Patronymic),'Ё','Е') LIKE 'И%'", "REPLACE(ZUPPER(Patronymic),'Ё','Е') LIKE 'И%'"},
        {"REPLACE(UPPER(Name),'ё','е') LIKE 'И%'", "REPLACE(ZUPPER(Name),'ё','е') LIKE 'И%'"},
        {"REPLACE(Name,'Ё','Е') LIKE 'И%'", "REPLACE(Name,'Ё','Е') LIKE 'И%'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZVmSrRewriteDialect(c.In, rules), c.Out) << c.In.toStdString();
}

// Nested case functions and chains of CONTAINING once multiplied the text
// at every level; now the rewrite is as long as the text, give or take a
// few characters a construct, and takes as long.
TEST(SqlDialect, RewriteGrowsWithTheTextOnly)
{
    const auto nested = [](const QString &function, int depth) {
        QString text = QStringLiteral("A.Family");
        for (int i = 0; i < depth; ++i)
            text = function + QLatin1Char('(') + text + QStringLiteral(") LIKE 'a%'");
        return text;
    };
    QString chain = QStringLiteral("'a'");
    for (int i = 0; i < 3000; ++i)
        chain += QStringLiteral(" CONTAINING 'a'");
    QString numbers = QStringLiteral("A.CD");
    for (int i = 0; i < VmSr_MaxSqlNesting / 2; ++i)
        numbers = QStringLiteral("BIN_AND(%1, 7)").arg(numbers);
    const TVmSrDialectRules wide{.AllowSubqueries = true, .MaxLength = 200000};
    for (const QString &text :
         {nested(QStringLiteral("LOWER"), 20), nested(QStringLiteral("UPPER"), 60), chain, numbers}) {
        SCOPED_TRACE(text.left(60).toStdString());
        QElapsedTimer timer;
        timer.start();
        const QString rewritten = ZVmSrRewriteDialect(text, wide);
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_LT(rewritten.size(), 2 * text.size());
    }
    EXPECT_EQ(ZVmSrRewriteDialect(chain, wide), QString(chain).replace("CONTAINING", "MATCH"));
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
        "CONTAINING(A.SuppInfo, 'a')",
        "(A.SuppInfo MATCH 'a')",
        "REPLACE INTO Id (CD) VALUES (1)",
        "(main.Id.Family IS NOT NULL)",
        "(\"TEMP\" . Id.CD = A.CD)",
        "EXPLAIN QUERY PLAN SELECT 1",
    };
    for (const QString &text : cases)
        EXPECT_THROW(ZVmSrRewriteDialect(text), EVmSrClientSql) << text.toStdString();
    EXPECT_THROW(ZVmSrRewriteDialect(QString(9000, QLatin1Char(' '))), EVmSrClientSql);
    const QString deep = QString(VmSr_MaxSqlNesting + 1, QLatin1Char('(')) + QStringLiteral("1=1")
                         + QString(VmSr_MaxSqlNesting + 1, QLatin1Char(')'));
    EXPECT_THROW(ZVmSrRewriteDialect(deep), EVmSrClientSql);
    EXPECT_NO_THROW(ZVmSrRewriteDialect(deep.mid(1).chopped(1)));
    // A text within its limit whose rewrite would pass it.
    const QString ranged = QStringLiteral("REPLACE(UPPER(Family),'Ё','Е') LIKE '%1%'").arg(QString(40, 'A'));
    EXPECT_THROW(ZVmSrRewriteDialect(ranged, {.MaxLength = 100, .FoldedColumns = {{"FAMILY", "FamilyFold"}}}),
                 EVmSrClientSql);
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

// CONTAINING over a text of a million characters and a needle of thirty
// thousand that almost matches everywhere: one pass over the text, so
// answered at once, and stopped inside the pass by the time limit and by
// the session's end.
TEST(SqlDialect, ContainingOverALongTextAnswersOrStopsWithTheStatement)
{
    TVmSrTestRegistry registry(2);
    TVmSrQuery(registry.Db.Handle(), QStringLiteral("UPDATE Id SET SuppInfo = ?"))
        .Bind(1, QString(1000000, QLatin1Char('a')))
        .Exec();
    const QString sql =
        ZVmSrRewriteDialect("SELECT CD FROM Id WHERE SuppInfo CONTAINING '" + QString(29999, 'A') + "b'",
                            {.AllowSubqueries = true, .MaxLength = 200000});
    TVmSrReadOnlySql runner(registry.File(), TVmSrRights::Load(registry.Db, 1));
    const auto run = [&](int timeLimitMs) {
        const auto query = runner.Prepare(sql, {{}, {}, timeLimitMs, 1 << 17, false, 1 << 20});
        return runner.Read([&] { return query->Step(); });
    };
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(run(5000));
    EXPECT_LT(timer.elapsed(), 2000);

    EXPECT_THROW(run(1), EVmSrClientSql);
    EXPECT_TRUE(runner.TimedOut());

    std::atomic<bool> ended{true};
    runner.StopWhen(&ended);
    try {
        run(5000);
        ADD_FAILURE() << "the read of an ended session went on";
    } catch (const EVmSrClientSql &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("сеанс завершен"))) << e.Message().toStdString();
    }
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
        EXPECT_EQ(ZVmSrRewriteDialect(c.In, {.AllowSubqueries = true, .AllowComments = true}), c.Out)
            << c.In.toStdString();
    EXPECT_THROW(ZVmSrRewriteDialect("a /* open", {.AllowSubqueries = true, .AllowComments = true}), EVmSrClientSql);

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

// Numbers at the ends of their range: TRUNC of a real beyond 64 bits stays
// real, day and week differences beyond 64 bits are real, and years, months
// and parts of days beyond the calendar are null.
TEST(SqlDialect, ExtremeNumbersAnswerWithoutOverflow)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ZVmSrRegisterDialectFunctions(db);
    // Some 270 million years each way: twelve times their difference is
    // beyond 32 bits.
    const qint64 first = -100'000'000'000, last = 100'000'000'000;
    const QDate from = QDate(1960, 4, 15).addDays(first), to = QDate(1960, 4, 15).addDays(last);
    const qint64 years = qint64(to.year()) - from.year();
    const qint64 months = years * 12 + to.month() - from.month();
    const QString lowest = QStringLiteral("(-9223372036854775807 - 1)"), highest = "9223372036854775807";
    const struct
    {
        QString Sql;
        QVariant Value;
    } cases[] = {
        {"TRUNC(1e300)", 1e300},
        {"TRUNC(-1e300)", -1e300},
        {"TRUNC(-9.3e18)", -9.3e18},
        {"TRUNC(9223372036854775807)", std::numeric_limits<qint64>::max()},
        {"TRUNC(-7.9)", qint64(-7)},
        {"ZDATEDIFF('DAY', " + lowest + ", " + highest + ")", 0x1p64},
        {"ZDATEDIFF('DAY', " + highest + ", " + lowest + ")", -0x1p64},
        {"ZDATEDIFF('WEEK', " + lowest + ", " + highest + ")", std::trunc(0x1p64 / 7)},
        {"ZDATEDIFF('DAY', 1, " + highest + ")", std::numeric_limits<qint64>::max() - 1},
        {"ZDATEDIFF('YEAR', " + lowest + ", 0)", QVariant()},
        {"ZDATEDIFF('MONTH', 0, " + highest + ")", QVariant()},
        {"ZEXTRACT('YEAR', " + highest + ")", QVariant()},
        {QStringLiteral("ZDATEDIFF('YEAR', %1, %2)").arg(first).arg(last), years},
        {QStringLiteral("ZDATEDIFF('MONTH', %1, %2)").arg(first).arg(last), months},
        {QStringLiteral("ZEXTRACT('DAY', %1)").arg(last), qint64(to.day())},
    };
    for (const auto &c : cases) {
        TVmSrQuery query(db, QStringLiteral("SELECT ") + c.Sql);
        ASSERT_TRUE(query.Step());
        EXPECT_EQ(query.Value(0), c.Value) << c.Sql.toStdString();
    }
    sqlite3_close(db);
}

// BIN_AND's rewrite brackets its arguments: its brackets count twice, so
// that what the bound admits SQLite parses; a text within the bound whose
// operators fill SQLite's parser sooner is refused in the same words.
TEST(SqlDialect, NestingIsBoundAsTheRewriteNestsIt)
{
    const auto nested = [](const QString &pattern, int depth) {
        QString text = QStringLiteral("1");
        for (int i = 0; i < depth; ++i)
            text = pattern.arg(text);
        return text;
    };
    TVmSrTestRegistry registry;
    TVmSrReadOnlySql runner(registry.File(), TVmSrRights::Load(registry.Db, 1));
    const auto run = [&](const QString &condition) {
        const auto query = runner.Prepare(QStringLiteral("SELECT ") + ZVmSrRewriteDialect(condition), {});
        return runner.Read([&] { return query->Step() ? query->Value(0) : QVariant(); });
    };
    EXPECT_EQ(run(nested(QStringLiteral("BIN_AND(%1, 7)"), VmSr_MaxSqlNesting / 2)), qint64(1));
    const QString refused[] = {
        nested(QStringLiteral("BIN_AND(%1, 7)"), VmSr_MaxSqlNesting / 2 + 1),
        nested(QStringLiteral("BIN_AND(7, %1)"), VmSr_MaxSqlNesting / 2 - 2),
        nested(QStringLiteral("(1+%1)"), VmSr_MaxSqlNesting - 2),
    };
    for (const QString &text : refused) {
        try {
            run(text);
            ADD_FAILURE() << text.toStdString();
        } catch (const EVmSrClientSql &e) {
            EXPECT_EQ(e.Message(), ZVmSrTooDeepText()) << text.left(40).toStdString();
        }
    }
}
