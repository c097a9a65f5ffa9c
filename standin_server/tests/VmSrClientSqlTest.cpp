// Client-built SQL as a logged-in analyst without the identification right
// writes it (SIDOROV: districts 3 and 7): every runner, with the card
// tables' names in every spelling SQLite takes, reads no identification
// data and no patient outside his districts; a query list's condition
// over identification data is refused.
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrServices.h"
#include "testing/StandinServiceFixture.h"
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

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

int FieldIndex(const TDataPacket &packet, const char *name)
{
    for (int i = 0; i < packet.Fields.size(); ++i)
        if (packet.Fields.at(i).Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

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
        const int code = FieldIndex(packet, codeField);
        const int family = FieldIndex(packet, familyField);
        for (const QVariantList &row : packet.Rows) {
            outcome.Codes << row.at(code).toInt();
            if (!row.at(family).isNull())
                outcome.Families << row.at(family).toString();
        }
        outcome.Count = outcome.Codes.size();
        return outcome;
    }
};

// The runners, each given the table names to use: what the user's text
// reached. %1 stands for the identification table, %2 for the patient
// table, %3 for an extra condition.
struct TRunner
{
    const char *Name;
    std::function<TOutcome(ClientSql &, TVmSrSession &, const QString &, const QString &, const QString &)> Run;
};

} // namespace

class ClientSqlRunners : public ClientSql
{
protected:
    QList<TRunner> Runners()
    {
        // The analytic table asks for names too; a query list selects keys.
        const auto joined = [](const QString &id, const QString &patient, const QString &where, bool names = false) {
            return QStringLiteral("SELECT I.DBCD, I.CD%1 FROM %2 AS I JOIN %3 AS P ON P.DBCD = I.DBCD AND P.CD = I.CD "
                                  "WHERE 1=1 %4")
                .arg(names ? QStringLiteral(", I.Family, I.InsuranceNum, P.AreaCD") : QString(), id, patient, where);
        };
        return {
            {"analytic table",
             [joined](ClientSql &t, TVmSrSession &s, const QString &id, const QString &patient, const QString &where) {
                 const TZReply reply = t.Call(s, ZDisp::OLAP_Prepare, {joined(id, patient, where, true)});
                 const QString refusal = RefusalOf(ZDisp::OLAP_Prepare, reply);
                 return refusal.isEmpty() ? t.Read(s, QStringLiteral("DSP_OLAP"), "CD", "Family") : TOutcome{refusal};
             }},
            {"query-list count",
             [joined](ClientSql &t, TVmSrSession &s, const QString &id, const QString &patient, const QString &where) {
                 const TZReply reply = t.Call(s, ZDisp::QL_Count, {joined(id, patient, where)});
                 TOutcome outcome{RefusalOf(ZDisp::QL_Count, reply)};
                 outcome.Count = ZDispOut(reply.Args, ZArg::QL_Count::Count).toInt();
                 return outcome;
             }},
            {"query-list run",
             [joined](ClientSql &t, TVmSrSession &s, const QString &id, const QString &patient, const QString &where) {
                 const TZReply reply = t.Call(s, ZDisp::WL_PrepareSQL, {joined(id, patient, where)});
                 const QString refusal = RefusalOf(ZDisp::WL_PrepareSQL, reply);
                 return refusal.isEmpty() ? t.Read(s, QStringLiteral("Provider_WL"), "CD", "Family")
                                          : TOutcome{refusal};
             }},
            {"drug report",
             [](ClientSql &t, TVmSrSession &s, const QString &id, const QString &patient, const QString &where) {
                 const QString joinWhere =
                     QStringLiteral(
                         "JOIN %1 AS I ON I.DBCD = A.DBCD AND I.CD = A.CD JOIN %2 AS P ON P.DBCD = A.DBCD AND "
                         "P.CD = A.CD JOIN Prep AS H ON H.DBCD = A.DBCD AND H.PatientCD = A.CD JOIN Ds AS C ON "
                         "C.DBCD = H.DBCD AND C.PatientCD = H.PatientCD WHERE 1=1 %3")
                         .arg(id, patient, where);
                 const TZReply reply = t.Call(s, ZDisp::Rep_Prep1_Prepare, {joinWhere, QString()});
                 const QString refusal = RefusalOf(ZDisp::Rep_Prep1_Prepare, reply);
                 return refusal.isEmpty() ? t.Read(s, QStringLiteral("DSP_Prep_WL"), "CD", "Family")
                                          : TOutcome{refusal};
             }},
        };
    }
};

TEST_F(ClientSqlRunners, EverySpellingOfATableShowsOnlyWhatTheUserMaySee)
{
    const QSet<qint32> his = Codes("SELECT I.CD FROM Id I JOIN Patient P ON P.DBCD = I.DBCD AND P.CD = I.CD "
                                   "WHERE P.AreaCD IN (3, 7) AND COALESCE(I.GAccess, 0) <= 20");
    ASSERT_FALSE(his.isEmpty());
    ASSERT_LT(his.size(), Codes("SELECT CD FROM Id").size());
    // How a name may be written; the registry's own tables by their schema
    // must be refused, every other spelling reads the user's view.
    const struct
    {
        const char *Id, *Patient;
        bool Refused;
    } spellings[] = {
        {"Id", "Patient", false},
        {"ID", "PATIENT", false},
        {"\"Id\"", "\"Patient\"", false},
        {"'Id'", "'Patient'", false},
        {"temp.Id", "temp.Patient", false},
        {"main.Id", "main.Patient", true},
        {"\"main\".\"Id\"", "Patient", true},
        {"'main'.'Id'", "Patient", true},
        {"Id", "main.'Patient'", true},
        {"[Id]", "[Patient]", true},
    };
    for (const TRunner &runner : Runners()) {
        for (const auto &spelling : spellings) {
            SCOPED_TRACE(std::string(runner.Name) + ": " + spelling.Id + ", " + spelling.Patient);
            const TOutcome outcome =
                runner.Run(*this, As(Sidorov), QLatin1String(spelling.Id), QLatin1String(spelling.Patient), QString());
            EXPECT_EQ(!outcome.Refusal.isEmpty(), spelling.Refused) << outcome.Refusal.toStdString();
            EXPECT_TRUE(outcome.Families.isEmpty()) << outcome.Families.join(' ').toStdString();
            EXPECT_TRUE(his.contains(outcome.Codes));
            if (spelling.Refused)
                continue;
            // Every patient of his districts, or those of them with drugs.
            if (QLatin1String(runner.Name) == QLatin1String("drug report"))
                EXPECT_FALSE(outcome.Codes.isEmpty());
            else
                EXPECT_EQ(outcome.Count, his.size());
        }
        // The administrator's text reads every patient: the check above is
        // not vacuous.
        SCOPED_TRACE(runner.Name);
        const TOutcome admin = runner.Run(*this, As(Admin), QStringLiteral("Id"), QStringLiteral("Patient"), QString());
        EXPECT_TRUE(admin.Refusal.isEmpty()) << admin.Refusal.toStdString();
        EXPECT_GT(admin.Count, 0);
    }
}

TEST_F(ClientSqlRunners, ConditionsOverIdentificationDataAreRefusedOrFindNobody)
{
    for (const TRunner &runner : Runners()) {
        for (const char *condition : {"AND I.Family LIKE 'А%'", "AND I.InsuranceNum > '5'", "AND I.ID IS NOT NULL",
                                      "AND LOWER(I.MapNumber) <> ''"}) {
            SCOPED_TRACE(std::string(runner.Name) + ": " + condition);
            const TOutcome outcome = runner.Run(*this, As(Sidorov), QStringLiteral("Id"), QStringLiteral("Patient"),
                                                QLatin1String(condition));
            // The analytic table and the drug report read them as nulls; the
            // query lists refuse.
            if (!QLatin1String(runner.Name).startsWith(QLatin1String("query-list")))
                EXPECT_TRUE(outcome.Codes.isEmpty());
            else
                EXPECT_TRUE(outcome.Refusal.contains(QStringLiteral("идентификационных")))
                    << outcome.Refusal.toStdString();
        }
    }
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

// Sidorov (user type 20) sees districts 3 and 7 and access groups up to 20.
// The cells are form No. 7's first line at all ages (the form's column 5,
// which the client sends reduced by 5) and form No. 35's first line in
// table 2100, column 6.
TEST_F(ClientSql, AFormCellListsOnlyThePatientsOfTheUsersDistricts)
{
    const QSet<qint32> his = Codes("SELECT I.CD FROM Id I JOIN Patient P ON P.DBCD = I.DBCD AND P.CD = I.CD "
                                   "WHERE P.AreaCD IN (3, 7) AND COALESCE(I.GAccess, 0) <= 20");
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
