// The date expressions are checked by what they compute: the Firebird text
// is turned into SQLite with a few exact rewrites (the base-date sum, EXTRACT,
// DateDiff, TRUNC, MINVALUE as functions of this test) and evaluated on
// pairs of stored dates.
#include "queries_reports/ZQueries.h"
#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// -32767 is both the stored value of a missing date and what the snippets return when they can't
// compute a value, as the TextLayout texts show.
constexpr qint32 NoDate = -32767;

qint32 Day(int year, int month, int day)
{
    // Stored dates are day counts from 1960-04-15, the date the snippets add them to; Day(1960, 5,
    // 15) is 30, as asserted below.
    return qint32(QDate(1960, 4, 15).daysTo(QDate(year, month, day)));
}

QDate DateArg(sqlite3_value *value)
{
    // The rewritten text passes dates through SQLite's date(), which yields ISO text such as
    // '1960-05-15'.
    return QDate::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value))), Qt::ISODate);
}

void Extract(sqlite3_context *context, int, sqlite3_value **args)
{
    const QString part = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(args[0])));
    const QDate date = DateArg(args[1]);
    // Any part other than MONTH gives the day, since the rewrite only produces 'MONTH' and 'DAY'.
    sqlite3_result_int(context, part == QLatin1String("MONTH") ? date.month() : date.day());
}

void DateDiff(sqlite3_context *context, int, sqlite3_value **args)
{
    const QString part = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(args[0])));
    const QDate from = DateArg(args[1]);
    const QDate to = DateArg(args[2]);
    // For YEAR this takes only the difference of the year numbers: 1960-05-15 to 2000-05-14 gives
    // 40, and the age snippet's own month and day check must subtract one to get 39.
    sqlite3_result_int64(context, part == QLatin1String("YEAR") ? to.year() - from.year() : from.daysTo(to));
}

void Trunc(sqlite3_context *context, int, sqlite3_value **args)
{
    // Truncates toward zero, so -1.5 gives -1 rather than -2.
    sqlite3_result_int64(context, qint64(std::trunc(sqlite3_value_double(args[0]))));
}

void MinValue(sqlite3_context *context, int, sqlite3_value **args)
{
    // In the age-group snippet this caps the group at 18.
    sqlite3_result_int64(context, std::min(sqlite3_value_int64(args[0]), sqlite3_value_int64(args[1])));
}

class TSnippetEvaluator
{
public:
    TSnippetEvaluator()
    {
        // The database is kept in memory, and the four functions are registered under the names
        // the rewritten text calls.
        sqlite3_open(":memory:", &FDb);
        sqlite3_create_function_v2(FDb, "EXTRACT_", 2, SQLITE_UTF8, nullptr, Extract, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(FDb, "DateDiff", 3, SQLITE_UTF8, nullptr, DateDiff, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(FDb, "TRUNC", 1, SQLITE_UTF8, nullptr, Trunc, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(FDb, "MINVALUE", 2, SQLITE_UTF8, nullptr, MinValue, nullptr, nullptr, nullptr);
    }
    ~TSnippetEvaluator() { sqlite3_close(FDb); }

    // The expression's value for the column values x and y.
    qint64 Evaluate(const QString &firebird, qint32 x, qint32 y)
    {
        QString sql = firebird;
        // "x + CAST('15.04.1960' AS DATE)" becomes "date('1960-04-15', (x) || ' days')", so x = 30
        // gives '1960-05-15'. Only a non-blank operand directly before the plus is matched.
        sql.replace(QRegularExpression(QStringLiteral("(\\S+) \\+ CAST\\('15\\.04\\.1960' AS DATE\\)")),
                    QStringLiteral("date('1960-04-15', (\\1) || ' days')"));
        // EXTRACT's "part FROM date" form can't be called as a SQLite function, so it becomes a
        // call with the part as text; the original closing parenthesis still ends it.
        sql.replace(QRegularExpression(QStringLiteral("EXTRACT\\((MONTH|DAY) FROM ")),
                    QStringLiteral("EXTRACT_('\\1', "));
        // The bare part name becomes a text argument for the DateDiff function.
        sql.replace(QRegularExpression(QStringLiteral("DateDiff\\((YEAR|DAY),")), QStringLiteral("DateDiff('\\1',"));
        // x and y come from a one-row subquery, so the snippet's column names resolve to the
        // case's values.
        const QByteArray query =
            QStringLiteral("SELECT %1 FROM (SELECT %2 AS x, %3 AS y)").arg(sql).arg(x).arg(y).toUtf8();
        sqlite3_stmt *statement = nullptr;
        // A text SQLite can't prepare is recorded as a test failure together with the query, and
        // the case gets 0.
        if (sqlite3_prepare_v2(FDb, query.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(FDb) << "\n" << query.constData();
            return 0;
        }
        qint64 value = 0;
        if (sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        else
            ADD_FAILURE() << sqlite3_errmsg(FDb);
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3 *FDb = nullptr;
};

} // namespace

TEST(SqlSnippets, AgesDaysWeeksAndAgeGroupsBetweenStoredDates)
{
    const qint32 born = Day(1960, 5, 15);
    ASSERT_EQ(born, 30);
    // The null-date group is the integer division -32767 / 5 = -6553 plus 1, giving -6552;
    // SQLite's integer division truncates the same way as C++.
    const struct
    {
        const char *name;
        QString (*snippet)(const QString &, const QString &);
        qint32 x;
        qint32 y;
        qint64 value;
    } cases[] = {
        {"age the day before the birthday", GetSQL_Age, born, Day(2000, 5, 14), 39},
        {"age on the birthday", GetSQL_Age, born, Day(2000, 5, 15), 40},
        {"age in a later month", GetSQL_Age, born, Day(2000, 6, 1), 40},
        {"age in an earlier month", GetSQL_Age, born, Day(2000, 4, 30), 39},
        {"age on the day of birth", GetSQL_Age, born, born, 0},
        {"age of an event before birth", GetSQL_Age, born, born - 1, NoDate},
        {"age at a null event date", GetSQL_Age, born, NoDate, NoDate},
        {"age without a birth date", GetSQL_Age, NoDate, born, NoDate},
        {"age of two null dates", GetSQL_Age, NoDate, NoDate, NoDate},
        {"days", GetSQL_Days, born, born + 10, 10},
        {"days of equal dates", GetSQL_Days, born, born, NoDate},
        {"days backwards", GetSQL_Days, born + 1, born, NoDate},
        {"week of 1 day", GetSQL_Weeks, born, born + 1, 0},
        {"week of 7 days", GetSQL_Weeks, born, born + 7, 0},
        {"week of 8 days", GetSQL_Weeks, born, born + 8, 1},
        {"weeks of equal dates", GetSQL_Weeks, born, born, NoDate},
        {"group of age 0", GetSQL_AgeGroup, born, born, 1},
        {"group of age 4", GetSQL_AgeGroup, born, Day(1965, 5, 14), 1},
        {"group of age 5", GetSQL_AgeGroup, born, Day(1965, 5, 15), 2},
        {"group of age 84", GetSQL_AgeGroup, born, Day(2045, 5, 14), 17},
        {"group of age 85", GetSQL_AgeGroup, born, Day(2045, 5, 15), 18},
        {"group of a null date stays negative", GetSQL_AgeGroup, born, NoDate, NoDate / 5 + 1},
        {"group without a birth date stays negative", GetSQL_AgeGroup, NoDate, born, NoDate / 5 + 1},
    };
    // Each snippet is built over the columns x and y, which Evaluate fills with the case's stored
    // day numbers.
    TSnippetEvaluator evaluator;
    for (const auto &t : cases)
        EXPECT_EQ(evaluator.Evaluate(t.snippet(QStringLiteral("x"), QStringLiteral("y")), t.x, t.y), t.value) << t.name;
}

TEST(SqlSnippets, TextLayout)
{
    const QString crlf = QStringLiteral("\r\n");
    // The text must match exactly, line by line with CRLF breaks, with -32767 as the value when
    // the start date isn't before the end date.
    EXPECT_EQ(GetSQL_Days(QStringLiteral("K.BegSDate"), QStringLiteral("K.EndSDate")),
              QStringLiteral("IIF(K.BegSDate < K.EndSDate,") + crlf + QStringLiteral("DateDiff(DAY,") + crlf
                  + QStringLiteral("K.BegSDate + CAST('15.04.1960' AS DATE),") + crlf
                  + QStringLiteral("K.EndSDate + CAST('15.04.1960' AS DATE)") + crlf + QStringLiteral("),") + crlf
                  + QStringLiteral("-32767)"));
    const QString age = GetSQL_Age(QStringLiteral("Z_2.BirthSDate"), QStringLiteral("Z_3.DsSDate"));
    EXPECT_TRUE(age.startsWith(
        QStringLiteral("IIF(Z_2.BirthSDate > -32767 AND Z_2.BirthSDate <= Z_3.DsSDate,\r\nIIF(\r\n(\r\n")));
    EXPECT_TRUE(age.endsWith(QStringLiteral(") - 1\r\n), -32767)")));
    // The age group is the age divided by 5, plus 1, capped at 18: age 84 gives 16 + 1 = 17, and
    // age 85 gives 18.
    EXPECT_EQ(GetSQL_AgeGroup(QStringLiteral("Z_2.BirthSDate"), QStringLiteral("Z_3.DsSDate")),
              QStringLiteral("MINVALUE(((") + age + QStringLiteral(") / 5) + 1, 18)"));
}
