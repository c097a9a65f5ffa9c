// Analytic tables on the server: the client's SELECT text in its own
// dialect runs read-only over the demo registry with the counts SQLite
// gives directly, the field descriptions come alone when asked for, and
// the text sees the patients only as the user's rights show them; the
// layouts of the cross-table templates are read by every analyst and
// replaced only by their author.
#include "standin_server/VmSrOlapService.h"
#include "codec/ZSliceFormat.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrTempBudget.h"
#include "testing/StandinServiceFixture.h"
#include <QSet>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr qint16 Admin = 1;
constexpr qint16 Sidorov = 5; // districts 3 and 7, no identification right

// Diagnoses by sex and diagnosis year, written as the client writes it.
const QString GroupedText = QStringLiteral(
    "SELECT \r\n"
    "  Q_1.Sex, Q_1.DS_Year, sum (Q_1.Value_1) AS Value_1\r\n"
    "FROM\r\n"
    "(\r\n"
    "  SELECT\r\n"
    "    Z_2.Sex AS Sex, \r\n"
    "    IIF((Z_3.DsSDate<= -32767)OR(Z_3.DsSDate IS NULL),-1,"
    "EXTRACT(YEAR FROM Z_3.DsSDate + CAST('15.04.1960' AS DATE))) AS DS_Year, \r\n"
    "    COUNT(Z_3.DSCD) AS Value_1 /* diagnoses */\r\n"
    "  FROM\r\n"
    "  (SELECT DISTINCT A.DBCD, A.CD FROM Id AS A JOIN Patient AS B ON (A.DBCD=B.DBCD)AND(A.CD=B.CD)) AS Z_1\r\n"
    "  JOIN ID      AS Z_0 ON (Z_1.DBCD=Z_0.DBCD)AND(Z_1.CD=Z_0.CD)\r\n"
    "  JOIN Patient AS Z_2 ON (Z_1.DBCD=Z_2.DBCD)AND(Z_1.CD=Z_2.CD)\r\n"
    "  JOIN Ds      AS Z_3 ON (Z_1.DBCD=Z_3.DBCD)AND(Z_1.CD=Z_3.PatientCD)\r\n"
    "  GROUP BY 1, 2\r\n"
    ") AS Q_1\r\n"
    "GROUP BY Q_1.Sex, Q_1.DS_Year");

// The same counts straight from SQLite.
const QString DirectText =
    QStringLiteral("SELECT P.Sex, IIF(D.DsSDate IS NULL OR D.DsSDate <= -32767, -1, "
                   "CAST(strftime('%Y', julianday('1960-04-15') + D.DsSDate) AS INTEGER)), COUNT(*) "
                   "FROM Ds AS D JOIN Patient AS P ON P.DBCD = D.DBCD AND P.CD = D.PatientCD %1 GROUP BY 1, 2");

class OlapService : public StandinServiceFixture
{
protected:
    OlapService() : StandinServiceFixture(300) {}

    TZReply Prepare(TVmSrSession &session, const QString &sql) { return Call(session, ZDisp::OLAP_Prepare, {sql}); }
    // The call's result code; a call the server failed is -1.
    static qint32 CodeOf(const TZReply &reply)
    {
        if (reply.Status != TZReplyStatus::Ok)
            return -1;
        return ZDispOut(reply.Args, ZArg::OLAP_Prepare::Code).toInt();
    }
    TZReply Fetch(TVmSrSession &session, qint32 maxRecords = -1)
    {
        return StandinServiceFixture::Fetch(session, QStringLiteral("DSP_OLAP"), maxRecords);
    }
    // (sex, year) -> count
    static std::map<std::pair<int, int>, int> Counts(const QList<QVariantList> &rows)
    {
        std::map<std::pair<int, int>, int> counts;
        for (const QVariantList &row : rows)
            counts[{row.at(0).toInt(), row.at(1).toInt()}] += row.at(2).toInt();
        return counts;
    }
    std::map<std::pair<int, int>, int> Direct(const QString &where = QString())
    {
        TVmSrQuery query(Db.Handle(), DirectText.arg(where));
        QList<QVariantList> rows;
        while (query.Step())
            rows << QVariantList{query.Value(0), query.Value(1), query.Value(2)};
        return Counts(rows);
    }
};

} // namespace

TEST_F(OlapService, GroupedTextGivesTheCountsOfSqliteWithTypedFields)
{
    const TZReply prepared = Prepare(As(Admin), GroupedText);
    ASSERT_EQ(CodeOf(prepared), 0) << prepared.ErrorText.toStdString();

    const TZReply meta = Fetch(As(Admin), 0);
    ASSERT_EQ(meta.Status, TZReplyStatus::Ok) << meta.ErrorText.toStdString();
    const TDataPacket fields = TDataPacket::Decode(meta.Packet);
    EXPECT_TRUE(fields.Rows.isEmpty());
    ASSERT_EQ(fields.Fields.size(), 3);
    EXPECT_EQ(fields.Fields.at(0).DataType, ftSmallint); // a column of the table
    EXPECT_EQ(fields.Fields.at(1).DataType, ftLargeint); // an expression
    EXPECT_EQ(fields.Fields.at(2).DataType, ftLargeint);

    const TZReply all = Fetch(As(Admin));
    ASSERT_EQ(all.Status, TZReplyStatus::Ok) << all.ErrorText.toStdString();
    const TDataPacket rows = TDataPacket::Decode(all.Packet);
    EXPECT_EQ(rows.Fields.size(), 3);
    EXPECT_EQ(Counts(rows.Rows), Direct());
    EXPECT_GT(rows.Rows.size(), 4);
}

TEST_F(OlapService, TextSeesThePatientsOfTheUsersDistrictsOnly)
{
    ASSERT_EQ(CodeOf(Prepare(As(Sidorov), GroupedText)), 0);
    const TZReply reply = Fetch(As(Sidorov));
    ASSERT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
    // His districts, and the access groups up to his type, 10.
    const auto his =
        Direct(QStringLiteral("WHERE P.AreaCD IN (3, 7) AND (SELECT GAccess FROM Id WHERE Id.DBCD = P.DBCD "
                              "AND Id.CD = P.CD) <= 10"));
    EXPECT_FALSE(his.empty());
    EXPECT_EQ(Counts(TDataPacket::Decode(reply.Packet).Rows), his);

    // Identification data read as nulls, whatever the text asks.
    ASSERT_EQ(CodeOf(Prepare(As(Sidorov), "SELECT COUNT(*) FROM ID AS Z_0 WHERE Z_0.Family IS NOT NULL")), 0);
    EXPECT_EQ(TDataPacket::Decode(Fetch(As(Sidorov)).Packet).Rows.at(0).at(0).toInt(), 0);
}

// An expression's integers beyond 32 bits, after a first row within them,
// travel whole.
TEST_F(OlapService, IntegersBeyond32BitsAreReadWhole)
{
    ASSERT_EQ(CodeOf(Prepare(As(Admin), "SELECT iif(P.CD = (SELECT MIN(CD) FROM Patient), 1, 3000000000) AS Up, "
                                        "iif(P.CD = (SELECT MIN(CD) FROM Patient), -1, -3000000000) AS Down "
                                        "FROM Patient AS P ORDER BY Up")),
              0);
    const TZReply reply = Fetch(As(Admin));
    ASSERT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
    const TDataPacket read = TDataPacket::Decode(reply.Packet);
    ASSERT_GT(read.Rows.size(), 1);
    EXPECT_EQ(read.Rows.first(), (QVariantList{qint64(1), qint64(-1)}));
    EXPECT_EQ(read.Rows.last(), (QVariantList{qint64(3000000000), qint64(-3000000000)}));
}

// A column null in every row keeps the field's type open to the last row;
// the rows read for it are the result, and the text is not run again.
TEST_F(OlapService, AColumnNullInEveryRowGivesEachRowOnce)
{
    const struct
    {
        qint16 User;
        const char *Text;
        QString Where; // of the user's patients
    } cases[] = {
        {Admin, "SELECT CD, NULL AS X FROM Id", {}},
        {Sidorov, "SELECT CD, Family FROM Id", "WHERE P.AreaCD IN (3, 7) AND I.GAccess <= 10"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(CodeOf(Prepare(As(c.User), QString::fromLatin1(c.Text))), 0) << c.Text;
        const TZReply reply = Fetch(As(c.User));
        ASSERT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        const TDataPacket packet = TDataPacket::Decode(reply.Packet);
        QSet<qint32> codes;
        for (const QVariantList &row : packet.Rows) {
            codes << row.at(0).toInt();
            EXPECT_TRUE(row.at(1).isNull());
        }
        EXPECT_EQ(packet.Rows.size(), codes.size()) << c.Text;
        EXPECT_EQ(codes,
                  Codes("SELECT I.CD FROM Id AS I JOIN Patient AS P ON P.DBCD = I.DBCD AND P.CD = I.CD " + c.Where))
            << c.Text;
    }
}

// A row wider than a result may be is refused as its columns are read,
// however many rows the text makes.
TEST_F(OlapService, ARowWiderThanTheResultCapIsRefused)
{
    TVmSrLimits limits = Dispatcher.Limits();
    limits.MaxResultBytes = 4 * 1024 * 1024;
    Dispatcher.SetLimits(limits);
    QStringList columns;
    for (int i = 0; i < 10; ++i) // of 256,001 characters each: 5 MB in the packet
        columns << QStringLiteral("d.s || '%1' AS C%1").arg(i);
    const QString wide = QStringLiteral("WITH a AS (SELECT '%1' AS s), b AS (SELECT s || s || s || s AS s FROM a), "
                                        "c AS (SELECT s || s || s || s AS s FROM b), "
                                        "d AS (SELECT s || s || s || s AS s FROM c) SELECT %2 FROM d")
                             .arg(QString(4000, QLatin1Char('a')), columns.join(QStringLiteral(", ")));
    ASSERT_EQ(CodeOf(Prepare(As(Admin), wide)), 0);
    for (qint32 maxRecords : {0, -1}) {
        const TZReply reply = Fetch(As(Admin), maxRecords);
        EXPECT_NE(reply.Status, TZReplyStatus::Ok) << maxRecords;
        EXPECT_TRUE(reply.ErrorText.contains(QStringLiteral("слишком велик"))
                    || reply.ErrorText.contains(QStringLiteral("значение длиннее")))
            << reply.ErrorText.toStdString();
    }
}

// A grouping larger than memory spills to temporary files, up to their
// bound: past it the read is refused with the reason.
TEST_F(OlapService, TemporaryFilesOfAReadStayWithinTheirBound)
{
    const QString distinct = QStringLiteral("SELECT COUNT(DISTINCT A.CD || '%1' || B.CD) AS N FROM Id A, Id B")
                                 .arg(QString(200, QLatin1Char('x')));
    const qint64 patients = Scalar("SELECT COUNT(*) FROM Id").toLongLong();
    for (const qint64 bound : {qint64(1024 * 1024), TVmSrLimits().MaxTempBytes}) {
        TVmSrLimits limits = Dispatcher.Limits();
        limits.MaxTempBytes = bound;
        Dispatcher.SetLimits(limits);
        ASSERT_EQ(CodeOf(Prepare(As(Admin), distinct)), 0);
        const TZReply reply = Fetch(As(Admin));
        if (bound < TVmSrLimits().MaxTempBytes) {
            EXPECT_EQ(reply.ErrorText,
                      QStringLiteral("Запрос прерван: объем временных данных больше 1 МБ, уточните условие"));
        } else {
            ASSERT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
            EXPECT_EQ(TDataPacket::Decode(reply.Packet).Rows.value(0).value(0).toLongLong(), patients * patients);
        }
    }
}

// Reads at once, each far within its own bound, share the server's: a read
// alone passes; of six at once those that would take the temporary files of
// all past the server's bound are refused with the reason (all of them, when
// they grow in step) and the others count right, and the files together
// never hold more than that bound.
TEST_F(OlapService, ParallelReadsStayWithinTheServersTemporaryBound)
{
    const QString distinct = QStringLiteral("SELECT COUNT(DISTINCT A.CD || '%1' || B.CD) AS N FROM Id A, Id B")
                                 .arg(QString(200, QLatin1Char('x')));
    const qint64 patients = Scalar("SELECT COUNT(*) FROM Id").toLongLong();
    const TVmSrTempCount &server = *Dispatcher.ServerTemp();
    // Sessions of their own, each with its own read-only connection.
    std::vector<std::unique_ptr<TVmSrSession>> sessions;
    for (qint16 i = 0; i < 6; ++i) {
        sessions.push_back(std::make_unique<TVmSrSession>(qint16(10 + i), QStringLiteral("test")));
        sessions.back()->LogIn(Admin, TVmSrRights::Load(Db, Admin));
    }
    // A read on the calling thread's own connection to the registry, as the
    // server's threads read.
    const auto read = [&](TVmSrSession &session) {
        TVmSrDatabase &db = TVmSrDatabase::ForThisThread(File());
        TZRequest request;
        request.Op = TZRequestOp::Call;
        request.DispId = ZDisp::OLAP_Prepare;
        request.Args = {distinct};
        request.Args.resize(ZFindDispSignature(ZDisp::OLAP_Prepare)->Params.size());
        EXPECT_EQ(CodeOf(Dispatcher.Dispatch(session, request, db)), 0);
        request = {};
        request.Op = TZRequestOp::GetRecords;
        request.ProviderName = QStringLiteral("DSP_OLAP");
        request.MaxRecords = -1;
        return Dispatcher.Dispatch(session, request, db);
    };
    // The reads, each on a thread of its own, and the most the server's
    // temporary files held meanwhile.
    const auto readAtOnce = [&](size_t count) {
        std::vector<TZReply> replies(count);
        std::atomic<size_t> running = count;
        std::vector<std::thread> threads;
        for (size_t i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                replies[i] = read(*sessions.at(i));
                --running;
            });
        qint64 most = 0;
        while (running > 0) {
            most = qMax(most, server.Used());
            QThread::usleep(200);
        }
        for (std::thread &thread : threads)
            thread.join();
        return std::pair{replies, most};
    };
    const auto counted = [patients](const TZReply &reply) {
        return reply.Status == TZReplyStatus::Ok
               && TDataPacket::Decode(reply.Packet).Rows.value(0).value(0).toLongLong() == patients * patients;
    };

    TVmSrLimits limits = Dispatcher.Limits();
    limits.MaxServerTempBytes = 0;
    Dispatcher.SetLimits(limits);
    const auto [alone, oneRead] = readAtOnce(1);
    ASSERT_TRUE(counted(alone.at(0))) << alone.at(0).ErrorText.toStdString();
    ASSERT_GT(oneRead, 1024 * 1024);

    limits.MaxServerTempBytes = (oneRead * 2 / (1024 * 1024) + 1) * 1024 * 1024;
    Dispatcher.SetLimits(limits);
    EXPECT_TRUE(counted(readAtOnce(1).first.at(0)));
    const auto [replies, most] = readAtOnce(sessions.size());
    const QString refusal = QStringLiteral("Запрос прерван: временные данные запросов, выполняемых сервером, "
                                           "превысили %1 МБ, повторите запрос позже")
                                .arg(limits.MaxServerTempBytes / (1024 * 1024));
    int refused = 0;
    for (const TZReply &reply : replies) {
        refused += reply.ErrorText == refusal ? 1 : 0;
        EXPECT_TRUE(counted(reply) || reply.ErrorText == refusal) << reply.ErrorText.toStdString();
    }
    std::printf("[temp] one read %lld KiB; %zu at once under %lld MiB: %d refused, at most %lld KiB\n", oneRead / 1024,
                replies.size(), limits.MaxServerTempBytes >> 20, refused, most / 1024);
    EXPECT_GT(refused, 0);
    EXPECT_LE(most, limits.MaxServerTempBytes);
    EXPECT_EQ(server.Used(), 0);
}

TEST_F(OlapService, RefusesTextsThatWriteOrReachPastTheRestriction)
{
    const QString texts[] = {
        "SELECT COUNT(*) FROM main.Ds",
        "SELECT COUNT(*) FROM \"main\".Ds",
        "DELETE FROM Ds",
        "SELECT 1; DELETE FROM Ds",
        "SELECT PwdHash FROM USERINFO",
        "SELECT COUNT(*) FROM Ds WHERE EXTRACT(YEAR Ds.DsSDate) > 0",
        "SELECT CAST('31.02.2001' AS DATE)",
        "SELECT COUNT(*) FROM NoSuchTable",
    };
    for (const QString &text : texts) {
        const TZReply reply = Prepare(As(Admin), text);
        EXPECT_EQ(CodeOf(reply), 16385) << text.toStdString();
        // The refused text is not kept: nothing to fetch.
        EXPECT_NE(Fetch(As(Admin)).Status, TZReplyStatus::Ok) << text.toStdString();
    }
    EXPECT_EQ(CodeOf(Prepare(As(Admin), QString(VmSr_MaxOlapSqlLength + 1, QLatin1Char(' ')))), 16385);

    // A quoted table name is the restricted table as well.
    ASSERT_EQ(CodeOf(Prepare(As(Sidorov), "SELECT COUNT(*) FROM \"Patient\"")), 0);
    TVmSrQuery his(Db.Handle(), "SELECT COUNT(*) FROM Patient AS P WHERE AreaCD IN (3, 7) AND (SELECT GAccess FROM "
                                "Id WHERE Id.DBCD = P.DBCD AND Id.CD = P.CD) <= 10");
    his.Step();
    EXPECT_EQ(TDataPacket::Decode(Fetch(As(Sidorov)).Packet).Rows.at(0).at(0), his.Value(0).toInt());
}

TEST_F(OlapService, LayoutsAreReadByEveryAnalystAndReplacedOnlyByTheirAuthor)
{
    constexpr qint16 Ivanov = 2; // edits references, not an administrator
    constexpr qint16 Petrov = 3; // may not edit references
    TVmSrQuery(Db.Handle(), "INSERT INTO ZTMPS VALUES (10, 'Иванова', '2', 4, 2, 1, X'01', NULL, 2), "
                            "(11, 'Администратора', '3', 4, 3, 1, X'01', X'AA', 1)")
        .Exec();
    const auto call = [&](qint16 user, qint32 dispId, QVariantList args) {
        const TZReply reply = Call(user, dispId, std::move(args));
        return reply.Status == TZReplyStatus::Ok ? reply.Args : QVariantList();
    };
    const auto stored = [&](qint32 cd) {
        return Scalar(QStringLiteral("SELECT SuppDataVL FROM ZTMPS WHERE CD = ?"), {cd}).toByteArray();
    };
    const QByteArray layout = ZSliceMagic() + R"({"rows":["Z_Sex"]})";
    const QByteArray huge =
        ZSliceMagic() + "{\"rows\":[\"" + QByteArray(Dispatcher.Limits().MaxStoredBlob, 'x') + "\"]}";
    const struct
    {
        const char *Name;
        qint16 User;
        qint32 CD;
        QByteArray Layout;
        bool Saved;
    } saves[] = {
        {"the author", Ivanov, 10, layout, true},
        {"an administrator over another's", Admin, 10, layout + " ", true},
        {"another user", Ivanov, 11, layout, false},
        {"a user who may not edit references", Petrov, 10, layout, false},
        {"a read-only analyst", Sidorov, 10, layout, false},
        {"bytes that are no layout", Ivanov, 10, "tmpl", false},
        {"a layout without its object", Ivanov, 10, ZSliceMagic() + "[1]", false},
        {"a layout above the size limit", Admin, 11, huge, false},
        {"a field-list template", Admin, 1, layout, false},
        {"a template that does not exist", Admin, 99, layout, false},
    };
    for (const auto &s : saves) {
        SCOPED_TRACE(s.Name);
        const QByteArray before = stored(s.CD);
        const QVariantList out = call(s.User, ZDisp::RefUserData_Save, {s.CD, s.Layout, QVariant(), QVariant()});
        ASSERT_FALSE(out.isEmpty());
        const qint32 code = ZDispOut(out, ZArg::RefUserData_Save::Code).toInt();
        EXPECT_EQ(code == 0, s.Saved) << ZDispOut(out, ZArg::RefUserData_Save::Text).toString().toStdString();
        EXPECT_EQ(stored(s.CD), s.Saved ? s.Layout : before);
    }

    // Every user of the analytic tables reads a layout; only cross-table rows have one.
    const struct
    {
        qint16 User;
        qint32 CD;
        QByteArray Data; // empty: refused
    } loads[] = {{Sidorov, 10, layout + " "}, {Petrov, 11, QByteArray("\xAA")}, {Admin, 1, {}}, {Admin, 99, {}}};
    for (const auto &l : loads) {
        SCOPED_TRACE(l.CD);
        const QVariantList out = call(l.User, ZDisp::RefUserData_Load, {l.CD, QVariant(), QVariant(), QVariant()});
        ASSERT_FALSE(out.isEmpty());
        EXPECT_EQ(ZDispOut(out, ZArg::RefUserData_Load::Code).toInt() == 0, !l.Data.isEmpty());
        EXPECT_EQ(ZDispOut(out, ZArg::RefUserData_Load::Data).toByteArray(), l.Data);
    }
}
