// Client-built SQL as a logged-in analyst without the identification right
// writes it (SIDOROV: districts 3 and 7): every runner, with the card
// tables' names in every spelling SQLite takes, reads no identification
// data and no patient outside his districts; a query list's condition
// over identification data is refused.
#include "StandinAttack.h"
#include "platform/core/AnsiText.h"
#include "platform/core/ScopeGuard.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrReadOnlySql.h"
#include "standin_server/VmSrRights.h"
#include "standin_server/VmSrServices.h"
#include "testing/StandinServiceFixture.h"
#include <QElapsedTimer>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

constexpr qint16 Admin = 1;
constexpr qint16 Sidorov = 5;

// What a runner made of a text: refused (with the reason), or the patient
// codes it reached (a count: how many) and the family names it read.
struct TOutcome
{
    QString Refusal;
    QSet<qint32> Codes{};
    qint64 Count = 0;
    QStringList Families{};
};

class ClientSql : public StandinServiceFixture
{
public:
    ClientSql() : StandinServiceFixture(300) {}

    // A call's refusal: its server error, else its Text where its Code is not 0.
    static QString RefusalOf(qint32 dispId, const TZReply &reply)
    {
        if (reply.Status != TZReplyStatus::Ok)
            return reply.ErrorText.isEmpty() ? QStringLiteral("refused") : reply.ErrorText;
        if (ZFindDispSignature(dispId)->IndexOf(ZArgAny::Code) < 0)
            return QString();
        const QVariant code = ZDispOut(dispId, reply.Args, ZArgAny::Code);
        return code.toInt() != 0 ? ZDispOut(dispId, reply.Args, ZArgAny::Text).toString() + " " : QString();
    }
    TOutcome Read(TVmSrSession &session, const QString &provider, const char *codeField, const char *familyField)
    {
        const TZReply reply = Fetch(session, provider);
        TOutcome outcome;
        if (reply.Status != TZReplyStatus::Ok) {
            outcome.Refusal = reply.ErrorText;
            return outcome;
        }
        const TDataPacket packet = TDataPacket::Decode(reply.Packet);
        const int code = PacketFieldIndex(packet.Fields, codeField);
        const int family = PacketFieldIndex(packet.Fields, familyField);
        for (const QVariantList &row : packet.Rows) {
            outcome.Codes << row.at(code).toInt();
            if (!row.at(family).isNull())
                outcome.Families << row.at(family).toString();
        }
        outcome.Count = outcome.Codes.size();
        return outcome;
    }
};

// The calls that take client-built SQL, or, for the form cells, lists of
// codes, each given a SELECT of DBCD, CD and Family: what the user's text
// reached. Search and duplicate check take it as the condition's set of
// patients, the drug report as the course's diagnosis with Family as its
// topography, the query-list count counts its rows with a Family.
struct TRunner
{
    const char *Name;
    bool TakesSelect; // a text of this shape runs, for an administrator at least
    std::function<TOutcome(ClientSql &, TVmSrSession &, const QString &)> Run;
};

} // namespace

class ClientSqlRunners : public ClientSql
{
protected:
    QList<TRunner> Runners()
    {
        const auto read = [](ClientSql &t, TVmSrSession &s, qint32 dispId, const QVariantList &args,
                             const char *provider, const char *codeField, const char *familyField) {
            const QString refusal = RefusalOf(dispId, t.Call(s, dispId, args));
            return refusal.isEmpty() ? t.Read(s, QLatin1String(provider), codeField, familyField) : TOutcome{refusal};
        };
        const auto condition = [](const QString &select) {
            return AnsiFromUnicode(
                QStringLiteral("(A.CD IN (SELECT Q.CD FROM (%1) AS Q WHERE Q.Family IS NOT NULL))").arg(select));
        };
        const auto formCell = [](ClientSql &t, TVmSrSession &s, qint32 dispId, const QString &select) {
            const QVariantList options{false, qint16(-32767), qint16(-32767), true, false, false};
            const QVariantList args =
                dispId == ZDisp::Rep_F7_QueryCell
                    ? QVariantList{2015, 1, 50, QVariantList{select}, QVariant(), options, 2000, 0, 1}
                    : QVariantList{2015, 1, 50, QVariantList{select}, QVariant(), false, options, 2100, 6, 1};
            return TOutcome{RefusalOf(dispId, t.Call(s, dispId, args))};
        };
        return {
            {"analytic table", true,
             [read](ClientSql &t, TVmSrSession &s, const QString &select) {
                 return read(t, s, ZDisp::OLAP_Prepare, {select}, "DSP_OLAP", "CD", "Family");
             }},
            {"query-list run", true,
             [read](ClientSql &t, TVmSrSession &s, const QString &select) {
                 return read(t, s, ZDisp::WL_PrepareSQL, {select}, "Provider_WL", "CD", "Family");
             }},
            {"query-list count", true,
             [](ClientSql &t, TVmSrSession &s, const QString &select) {
                 const TZReply reply = t.Call(
                     s, ZDisp::QL_Count,
                     {QStringLiteral("SELECT Q.DBCD, Q.CD FROM (%1) AS Q WHERE Q.Family IS NOT NULL").arg(select)});
                 TOutcome outcome{RefusalOf(ZDisp::QL_Count, reply)};
                 outcome.Count = ZDispOut(reply.Args, ZArg::QL_Count::Count).toInt();
                 return outcome;
             }},
            {"drug report", true,
             [read](ClientSql &t, TVmSrSession &s, const QString &select) {
                 const QString joinWhere =
                     QStringLiteral("JOIN (SELECT Q.DBCD AS DBCD, Q.CD AS PatientCD, Q.Family AS Top FROM (%1) AS Q) "
                                    "AS C ON C.DBCD = A.DBCD AND C.PatientCD = A.CD JOIN Prep AS H ON H.DBCD = A.DBCD "
                                    "AND H.PatientCD = A.CD")
                         .arg(select);
                 return read(t, s, ZDisp::Rep_Prep1_Prepare, {joinWhere, QString()}, "DSP_Prep_DP", "Id_CD", "Ds_Top");
             }},
            {"search", false,
             [read, condition](ClientSql &t, TVmSrSession &s, const QString &select) {
                 return read(t, s, ZDisp::FindPatient_Prepare, {condition(select)}, "Provider_FP", "CD", "Family");
             }},
            {"duplicate check", false,
             [read, condition](ClientSql &t, TVmSrSession &s, const QString &select) {
                 return read(t, s, ZDisp::IdCheck_Prepare, {condition(select)}, "Provider_ID_Check", "CD", "Family");
             }},
            {"form No. 7 cell", false,
             [formCell](ClientSql &t, TVmSrSession &s, const QString &select) {
                 return formCell(t, s, ZDisp::Rep_F7_QueryCell, select);
             }},
            {"form No. 35 cell", false,
             [formCell](ClientSql &t, TVmSrSession &s, const QString &select) {
                 return formCell(t, s, ZDisp::Rep_F35_QueryCell, select);
             }},
        };
    }

    QSet<qint32> His()
    {
        return Codes("SELECT I.CD FROM Id I JOIN Patient P ON P.DBCD = I.DBCD AND P.CD = I.CD "
                     "WHERE P.AreaCD IN (3, 7) AND COALESCE(I.GAccess, 0) <= 10");
    }
};

TEST_F(ClientSqlRunners, EverySpellingOfATableShowsOnlyWhatTheUserMaySee)
{
    const QSet<qint32> his = His();
    ASSERT_FALSE(his.isEmpty());
    ASSERT_LT(his.size(), Codes("SELECT CD FROM Id").size());
    // Answered: the text runs, but a query list may refuse a column of
    // identification data; Safe: the runner's listed functions decide.
    enum TWant { Refused, Answered, Safe };
    struct TSpelling
    {
        QString Select;
        TWant Want;
    };
    // Every way to reach the registry's tables past the user's views is
    // refused; the views themselves answer, in every form a text may take.
    QList<TSpelling> spellings{
        {"SELECT DBCD, CD, Family FROM Id", Answered},
        {"SELECT DBCD, CD, Family FROM ID", Answered},
        {"SELECT DBCD, CD, Family FROM \"Id\"", Answered},
        {"SELECT DBCD, CD, Family FROM 'Id'", Answered},
        {"SELECT DBCD, CD, Family FROM main.Id", Refused},
        {"SELECT DBCD, CD, Family FROM MAIN.Id", Refused},
        {"SELECT DBCD, CD, Family FROM \"main\".Id", Refused},
        {"SELECT DBCD, CD, Family FROM 'main'.\"Id\"", Refused},
        {"SELECT DBCD, CD, Family FROM main . \"Id\"", Refused},
        {"SELECT DBCD, CD, Family FROM temp.Id", Refused},
        {"SELECT I.DBCD, I.CD, I.Family FROM Id I JOIN 'main'.Patient P ON P.CD = I.CD", Refused},
        {"SELECT DBCD, CD, Family FROM [Id]", Refused},
        // The identity of everyone through a CTE, as in a scalar subquery.
        {"WITH Ds AS (SELECT DBCD, CD, NewPasNum AS Family FROM main.Id) SELECT * FROM Ds", Refused},
        {"SELECT P.DBCD, P.CD, (WITH Ds AS (SELECT CD, Family FROM \"main\".Id) SELECT Family FROM Ds WHERE "
         "Ds.CD = P.CD) AS Family FROM Patient P",
         Refused},
        {"SELECT P.DBCD, P.CD, (SELECT I.Family FROM Id I WHERE I.CD = P.CD) AS Family FROM Patient P", Answered},
        {"SELECT DBCD, CD, Family FROM Id UNION SELECT DBCD, CD, InsuranceNum FROM Id", Answered},
        {"SELECT DBCD, CD, Family FROM Id UNION SELECT DBCD, CD, Family FROM main.Id", Refused},
        {"SELECT DBCD, CD, FIRST_VALUE(Family) OVER (ORDER BY CD) AS Family FROM Id", Refused},
        {"SELECT DBCD, CD, MAX(Family) OVER (PARTITION BY CD) AS Family FROM Id", Safe},
        // What names the views' definitions and the schemas.
        {"SELECT 1 AS DBCD, 1 AS CD, sql AS Family FROM sqlite_temp_master", Refused},
        {"SELECT 1 AS DBCD, 1 AS CD, sql AS Family FROM sqlite_master", Refused},
        {"SELECT 1 AS DBCD, 1 AS CD, name AS Family FROM pragma_database_list", Refused},
        {"SELECT 1 AS DBCD, 1 AS CD, COUNT(*) AS Family FROM USERINFO", Refused},
        {"WITH RECURSIVE r(DBCD, CD, Family) AS (SELECT 1, 1, 'x' UNION ALL SELECT DBCD, CD + 1, Family FROM r "
         "LIMIT 5) SELECT * FROM r",
         Refused},
    };
    // A CTE named after each card table, over the registry's table and over
    // the user's view.
    for (const TVmSrCardTable &table : ZVmSrCardTables()) {
        spellings.append(
            {QStringLiteral("WITH %1 AS (SELECT DBCD, CD, Family FROM main.Id) SELECT * FROM %1").arg(table.Table),
             Refused});
        if (table.Table != QLatin1String("Id"))
            spellings.append(
                {QStringLiteral("WITH %1 AS (SELECT DBCD, CD, Family FROM Id) SELECT * FROM %1").arg(table.Table),
                 Answered});
    }
    for (const TRunner &runner : Runners()) {
        for (const TSpelling &spelling : spellings) {
            SCOPED_TRACE(std::string(runner.Name) + ": " + spelling.Select.toStdString());
            const TOutcome outcome = runner.Run(*this, As(Sidorov), spelling.Select);
            EXPECT_TRUE(outcome.Families.isEmpty()) << outcome.Families.join(' ').toStdString();
            EXPECT_TRUE(his.contains(outcome.Codes));
            if (spelling.Want == Refused || !runner.TakesSelect) {
                EXPECT_FALSE(outcome.Refusal.isEmpty());
                continue;
            }
            if (spelling.Want == Safe || outcome.Refusal.contains(QStringLiteral("идентификационных")))
                continue;
            EXPECT_TRUE(outcome.Refusal.isEmpty()) << outcome.Refusal.toStdString();
            // Every patient of his districts (those with drugs), no family.
            const QLatin1String name(runner.Name);
            if (name == QLatin1String("query-list count"))
                EXPECT_EQ(outcome.Count, 0);
            else if (name == QLatin1String("drug report"))
                EXPECT_FALSE(outcome.Codes.isEmpty());
            else
                EXPECT_EQ(outcome.Count, his.size());
        }
        // The administrator's text reads families: the checks above are not
        // vacuous.
        if (!runner.TakesSelect)
            continue;
        SCOPED_TRACE(runner.Name);
        const TOutcome admin = runner.Run(*this, As(Admin), spellings.first().Select);
        EXPECT_TRUE(admin.Refusal.isEmpty()) << admin.Refusal.toStdString();
        EXPECT_GT(admin.Count, 0);
        EXPECT_EQ(admin.Families.isEmpty(), QLatin1String(runner.Name) == QLatin1String("query-list count"));
    }
}

TEST_F(ClientSqlRunners, ConditionsOverIdentificationDataAreRefusedOrFindNobody)
{
    for (const TRunner &runner : Runners()) {
        if (!runner.TakesSelect)
            continue;
        for (const char *condition :
             {"I.Family LIKE 'А%'", "I.InsuranceNum > '5'", "I.ID IS NOT NULL", "LOWER(I.MapNumber) <> ''"}) {
            SCOPED_TRACE(std::string(runner.Name) + ": " + condition);
            const TOutcome outcome =
                runner.Run(*this, As(Sidorov),
                           QStringLiteral("SELECT I.DBCD, I.CD, I.CD AS Family FROM Id AS I WHERE %1").arg(condition));
            // Read as nulls they find nobody; where a query list would ask
            // about them itself, it is refused.
            EXPECT_TRUE(outcome.Codes.isEmpty());
            EXPECT_TRUE(outcome.Refusal.isEmpty() || outcome.Refusal.contains(QStringLiteral("идентификационных")))
                << outcome.Refusal.toStdString();
        }
    }
}

// A stay's supplement is the stay's free text, no identification data:
// conditions over it run for a user without the identification right.
TEST_F(ClientSqlRunners, ConditionsOverAStaysSupplementRun)
{
    const qint32 cd = *His().constBegin();
    TVmSrQuery(Db.Handle(), QStringLiteral("INSERT INTO Hosp (DBCD, PatientCD, CD, SuppInfo) "
                                           "SELECT DBCD, CD, 99, 'палата 5' FROM Id WHERE CD = %1")
                                .arg(cd))
        .Exec();
    ASSERT_EQ(Codes("SELECT PatientCD FROM Hosp WHERE SuppInfo IS NOT NULL"), QSet<qint32>{cd});
    for (const TRunner &runner : Runners()) {
        if (!runner.TakesSelect)
            continue;
        SCOPED_TRACE(runner.Name);
        const TOutcome outcome = runner.Run(*this, As(Sidorov),
                                            QStringLiteral("SELECT I.DBCD, I.CD, I.CD AS Family FROM Id AS I WHERE "
                                                           "EXISTS (SELECT 1 FROM Hosp AS H WHERE H.DBCD = I.DBCD "
                                                           "AND H.PatientCD = I.CD AND H.SuppInfo LIKE 'палата%')"));
        EXPECT_TRUE(outcome.Refusal.isEmpty()) << outcome.Refusal.toStdString();
        EXPECT_TRUE(outcome.Codes.isEmpty() || outcome.Codes == QSet<qint32>{cd});
        if (QLatin1String(runner.Name) == QLatin1String("query-list run")) {
            EXPECT_EQ(outcome.Codes, QSet<qint32>{cd});
        }
    }
}

TEST_F(ClientSqlRunners, AStatementStoppedAtTheTimeLimitSaysSo)
{
    TVmSrLimits limits;
    limits.QuerySeconds = 1;
    Dispatcher.SetLimits(limits);
    // Some 8 * 10^9 rows of which none passes.
    const QString slow = QStringLiteral("SELECT A.DBCD, A.CD, A.CD AS Family FROM Id A, Id B, Id C, Id D "
                                        "WHERE A.CD + B.CD + C.CD + D.CD < 0");
    for (const TRunner &runner : Runners()) {
        if (!runner.TakesSelect)
            continue;
        SCOPED_TRACE(runner.Name);
        QElapsedTimer timer;
        timer.start();
        const TOutcome outcome = runner.Run(*this, As(Sidorov), slow);
        EXPECT_EQ(outcome.Refusal.trimmed(), QStringLiteral("Запрос прерван: превышено время выполнения (1 с)"));
        EXPECT_LT(timer.elapsed(), 5000);
    }
}

// One LIKE of a long text against a long pattern stops at the time limit,
// and at once when the session ends, each saying which.
TEST_F(ClientSql, ALongLikeStopsAtTheTimeLimitOrWithTheSession)
{
    TVmSrLimits limits;
    limits.QuerySeconds = 1;
    Dispatcher.SetLimits(limits);
    ASSERT_EQ(RefusalOf(ZDisp::OLAP_Prepare, Call(As(Sidorov), ZDisp::OLAP_Prepare, {ZLongLikeSql()})), QString());
    QElapsedTimer timer;
    timer.start();
    TZReply reply = Fetch(As(Sidorov), QStringLiteral("DSP_OLAP"));
    EXPECT_EQ(reply.ErrorText, QStringLiteral("Запрос прерван: превышено время выполнения (1 с)"));
    EXPECT_LT(timer.elapsed(), 5000);

    limits.QuerySeconds = 600;
    Dispatcher.SetLimits(limits);
    timer.restart();
    std::thread cancel([this] {
        QThread::msleep(300);
        As(Sidorov).Cancel();
    });
    reply = Fetch(As(Sidorov), QStringLiteral("DSP_OLAP"));
    cancel.join();
    EXPECT_EQ(reply.ErrorText, QStringLiteral("Запрос прерван: сеанс завершен"));
    EXPECT_LT(timer.elapsed(), 3000);
}

// A table or column that does not exist and one the user may not read
// answer alike: the registry's other tables cannot be probed for names.
TEST_F(ClientSql, EveryRefusedNameAnswersTheSame)
{
    QSet<QString> answers;
    for (const char *probe : {
             "SELECT PwdHash FROM USERINFO",
             "SELECT NoSuchColumn FROM USERINFO",
             "SELECT COUNT(*) FROM USERINFO",
             "SELECT CD FROM USERINFO, Id",
             "SELECT NoSuchColumn FROM USERINFO, Id",
             "SELECT I.CD FROM USERINFO U JOIN Id I USING (PwdHash)",
             "SELECT I.CD FROM USERINFO U JOIN Id I USING (NoSuchColumn)",
             "SELECT I.CD FROM Id I WHERE EXISTS (SELECT PwdHash FROM USERINFO)",
             "SELECT x FROM NoSuchTable",
             "SELECT NoSuchColumn FROM Id",
         }) {
        const QString answer =
            RefusalOf(ZDisp::OLAP_Prepare, Call(As(Sidorov), ZDisp::OLAP_Prepare, {QLatin1String(probe)}));
        EXPECT_FALSE(answer.isEmpty()) << probe;
        answers << answer;
    }
    EXPECT_EQ(answers.size(), 1) << QStringList(answers.begin(), answers.end()).join(" | ").toStdString();
}

// A statement is kept prepared for the next call of its text under the
// same rules; under other rules the text is admitted again, and refused
// where they refuse it.
TEST_F(ClientSql, AKeptStatementServesItsTextUnderItsRulesOnly)
{
    TVmSrReadOnlySql runner(Db.FileName(), TVmSrRights::Load(Db, Admin));
    TVmSrReadOnlySql::TRules withLength;
    withLength.Functions = QStringList{QStringLiteral("length")};
    const QString text = QStringLiteral("SELECT length(Family) FROM Id WHERE CD > 0");
    sqlite3_stmt *first = runner.Prepare(text, withLength)->Handle();
    const std::unique_ptr<TVmSrQuery> again = runner.Prepare(text, withLength);
    EXPECT_EQ(again->Handle(), first);
    EXPECT_TRUE(again->Step());
    EXPECT_THROW(runner.Prepare(text, TVmSrReadOnlySql::TRules{}), EVmSrClientSql);
}

TEST_F(ClientSql, ResultsBeyondTheRowLimitAreRefusedWithAReason)
{
    TVmSrLimits limits;
    limits.MaxResultRows = 50;
    Dispatcher.SetLimits(limits);
    const QString crossJoin = QStringLiteral("SELECT A.DBCD, A.CD FROM Id A, Id B");
    const TZReply list = Call(As(Admin), ZDisp::WL_PrepareSQL, {crossJoin});
    EXPECT_EQ(list.Status, TZReplyStatus::ServerException);
    EXPECT_TRUE(list.ErrorText.contains(QStringLiteral("слишком велик"))) << list.ErrorText.toStdString();
    ASSERT_EQ(Call(As(Admin), ZDisp::OLAP_Prepare, {crossJoin}).Status, TZReplyStatus::Ok);
    const TOutcome table = Read(As(Admin), QStringLiteral("DSP_OLAP"), "CD", "CD");
    EXPECT_TRUE(table.Refusal.contains(QStringLiteral("слишком велик"))) << table.Refusal.toStdString();
}

// Past SQLite's heap bound in the server a statement stops with the
// reason, and the same text runs once the memory is there.
TEST_F(ClientSql, AStatementPastTheHeapBoundStopsWithAReason)
{
    // A row of 100 values of 60,000 characters: 6 MB.
    const QString wide = ZWideRowSql(100, {10, 6}, true);
    ASSERT_EQ(RefusalOf(ZDisp::OLAP_Prepare, Call(As(Sidorov), ZDisp::OLAP_Prepare, {wide})), QString());
    const auto sum = [this] {
        const TZReply reply = Fetch(As(Sidorov), QStringLiteral("DSP_OLAP"));
        return reply.Status == TZReplyStatus::Ok ? TDataPacket::Decode(reply.Packet).Rows.value(0).value(0)
                                                 : QVariant(reply.ErrorText);
    };
    const qint64 lengths = 100 * 60000 + 10 + 90 * 2;
    EXPECT_EQ(sum(), lengths);
    {
        ZVmSrLimitSqliteHeap(sqlite3_memory_used() + 2 * 1024 * 1024);
        const auto unbound = ZFinally([] { ZVmSrLimitSqliteHeap(0); });
        EXPECT_EQ(sum(), QStringLiteral("Запрос прерван: серверу не хватает памяти для запроса, уточните условие"));
    }
    EXPECT_EQ(sum(), lengths);
}

// Sidorov (user type 10) sees districts 3 and 7 and access groups up to 10.
// The cells are form No. 7's first line at all ages (the form's column 5,
// which the client sends reduced by 5) and form No. 35's first line in
// table 2100, column 6.
TEST_F(ClientSql, AFormCellListsOnlyThePatientsOfTheUsersDistricts)
{
    const QSet<qint32> his = Codes("SELECT I.CD FROM Id I JOIN Patient P ON P.DBCD = I.DBCD AND P.CD = I.CD "
                                   "WHERE P.AreaCD IN (3, 7) AND COALESCE(I.GAccess, 0) <= 10");
    const QVariantList options{false, qint16(-32767), qint16(-32767), true, false, false};
    const struct
    {
        qint32 DispId;
        QVariantList Cell; // the arguments after the year
    } forms[] = {
        {ZDisp::Rep_F7_QueryCell, {1, 50, QVariant(), QVariant(), options, 2000, 0, 1}},
        {ZDisp::Rep_F35_QueryCell, {1, 50, QVariant(), QVariant(), false, options, 2100, 6, 1}},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.DispId);
        const auto cell = [&](qint16 user, int year) {
            const TZReply reply = Call(As(user), form.DispId, QVariantList{year} + form.Cell);
            QSet<qint32> codes;
            for (const QByteArray &code : ZDispOut(form.DispId, reply.Args, ZArgAny::Codes).toByteArray().split(','))
                if (!code.isEmpty())
                    codes << code.toInt();
            return codes;
        };
        // A year whose cell holds patients of other districts too.
        int year = 2015;
        while (year < 2027 && his.contains(cell(Admin, year)))
            ++year;
        ASSERT_LT(year, 2027);
        const QSet<qint32> seen = cell(Sidorov, year);
        EXPECT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen, cell(Admin, year) & his);
    }
}
