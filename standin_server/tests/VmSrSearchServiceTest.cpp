// The patient search and the duplicate check on the server: conditions of
// every search form find the right patients through an index, hostile
// conditions are refused without touching the registry, and what a user
// sees follows his districts and his identification right. Also the
// working-list kinds of patients taken off the record.
#include "standin_server/VmSrSearchService.h"
#include "codec/ZStringProc.h"
#include "platform/core/AnsiText.h"
#include "platform/core/TZVarArray.h"
#include "platform/dataset/DataPacket.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrPatientService.h"
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrSqlDialect.h"
#include "standin_server/VmSrWorkListService.h"
#include "testing/StandinServiceFixture.h"
#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

constexpr qint16 Admin = 1;
constexpr qint16 Ivanov = 2;  // a registry user; restricted to a district where a test says so
constexpr qint16 Sidorov = 5; // districts 3 and 7, no identification right

class SearchService : public StandinServiceFixture
{
protected:
    SearchService() : StandinServiceFixture(200) {}

    // The patient codes a condition finds for the session.
    QSet<qint32> Found(TVmSrSession &session, qint32 dispId, const QString &provider, const QString &condition)
    {
        const TZReply reply = Call(session, dispId, {AnsiFromUnicode(condition)});
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        QSet<qint32> codes;
        for (const QVariantList &row : Read(session, provider).Rows)
            codes << row.at(1).toInt();
        return codes;
    }
};

// The conditions the client builds for each search form, as it sends them.
struct TForm
{
    const char *Name;
    QString Condition;
};

QList<TForm> SearchForms(TVmSrDatabase &db)
{
    TVmSrQuery row(db.Handle(), QStringLiteral("SELECT Family, MapNumber, BirthSDate, CD, InsuranceNum, NewPasSer1, "
                                               "NewPasSer2, NewPasNum, DBCD FROM Id ORDER BY CD LIMIT 1"));
    row.Step();
    const QString family = row.Value(0).toString();
    return {
        {"family prefix", "((REPLACE(UPPER(A.Family),'Ё','Е') LIKE'" + family.left(3) + "%'))"},
        {"card number", "((MapNumber='" + row.Value(1).toString() + "'))"},
        {"birth date", QStringLiteral("((A.BirthSDate=%1))").arg(row.Value(2).toInt())},
        {"registration number",
         QStringLiteral("(A.DBCD=%1)\r\nAND\r\n(A.CD=%2)").arg(row.Value(8).toInt()).arg(row.Value(3).toInt())},
        {"number in every registry", QStringLiteral("(A.DBCD=%1)\r\nAND\r\n(BIN_AND(A.CD,16777215)=%2)")
                                         .arg(row.Value(8).toInt())
                                         .arg(row.Value(3).toInt() & 0xFFFFFF)},
        {"insurance", "(A.InsuranceNum='" + row.Value(4).toString() + "')"},
        {"new passport", "(A.NewPasSer1='" + row.Value(5).toString() + "')AND(A.NewPasSer2='" + row.Value(6).toString()
                             + "')AND(A.NewPasNum=" + row.Value(7).toString() + ")"},
        {"old passport", "(A.OldPasSer1=4)AND(A.OldPasSer2='МЮ')AND(A.OldPasNum=123456)"},
        {"identification code", "(A.ID='1234')"},
        {"duplicates",
         "((REPLACE(UPPER(Family),'Ё','Е')='" + family
             + "')AND(REPLACE(UPPER(Name),'Ё','Е') LIKE 'А%')AND(REPLACE(UPPER(Patronymic),'Ё','Е') LIKE 'И%')"
               "OR(MapNumber='1/25')OR(InsuranceNum='12345678901')) AND NOT (CD=0)"},
    };
}

} // namespace

TEST_F(SearchService, EverySearchFormFindsItsPatients)
{
    const QString family = Scalar("SELECT Family FROM Id ORDER BY CD LIMIT 1").toString();
    // The address is packed in 8-bit text: compare with the decoded blobs.
    const QString street = QStringLiteral("Садовая");
    QSet<qint32> onStreet;
    TVmSrQuery all(Db.Handle(), QStringLiteral("SELECT CD, SuppInfo FROM Id"));
    while (all.Step())
        if (UnicodeFromAnsi(all.Value(1).toByteArray()).contains(street))
            onStreet << all.Value(0).toInt();

    const struct
    {
        QString Condition;
        QSet<qint32> Expected;
    } cases[] = {
        {"((REPLACE(UPPER(A.Family),'Ё','Е') LIKE'" + family.left(3) + "%'))",
         Codes("SELECT CD FROM Id WHERE Family LIKE ?", {family.left(3) + "%"})},
        {"((REPLACE(UPPER(A.Family),'Ё','Е') LIKE'%" + family.mid(2, 3) + "%'))",
         Codes("SELECT CD FROM Id WHERE Family LIKE ?", {"%" + family.mid(2, 3) + "%"})},
        {"((A.SuppInfo CONTAINING '" + street.toLower() + "'))", onStreet},
        {QStringLiteral("((A.BirthSDate=%1))").arg(Scalar("SELECT BirthSDate FROM Id ORDER BY CD LIMIT 1").toInt()),
         Codes("SELECT CD FROM Id WHERE BirthSDate = (SELECT BirthSDate FROM Id ORDER BY CD LIMIT 1)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Condition.toStdString());
        ASSERT_FALSE(c.Expected.isEmpty());
        EXPECT_EQ(Found(As(Admin), 20, "Provider_FP", c.Condition), c.Expected);
    }
}

TEST_F(SearchService, EverySearchFormUsesAnIndex)
{
    // The whole region, and one district through the user's view.
    TVmSrQuery(Db.Handle(), "INSERT INTO USERAREA (UserCd, AreaCd) VALUES (2, 3)").Exec();
    for (const TForm &form : SearchForms(Db)) {
        SCOPED_TRACE(form.Name);
        for (qint16 user : {Admin, Ivanov}) {
            TVmSrReadOnlySql runner(File(), TVmSrRights::Load(Db, user));
            const auto plan =
                runner.Prepare("EXPLAIN QUERY PLAN " + ZVmSrMatchesSql(ZVmSrSearchCondition(form.Condition), 18, 10),
                               ZVmSrSearchRules());
            QStringList steps;
            while (plan->Step())
                steps << plan->Value(3).toString();
            EXPECT_TRUE(steps.filter(QStringLiteral("SCAN")).isEmpty()) << steps.join(" | ").toStdString();
            EXPECT_FALSE(steps.filter(QStringLiteral("INDEX")).isEmpty()) << steps.join(" | ").toStdString();
        }
    }
}

// Texts whose rewrite once grew with the power of their nesting (a LIKE
// over a case function, 20 deep) or the cube of their length (a chain of
// 3000 CONTAINING through an analytic table's text) are answered or
// refused at once.
TEST_F(SearchService, DeepConditionsAndLongChainsAreAnsweredAtOnce)
{
    QString nested = QStringLiteral("A.Family");
    for (int i = 0; i < 20; ++i)
        nested = QStringLiteral("LOWER(%1) LIKE 'a%'").arg(nested);
    QString chain = QStringLiteral("SELECT CD FROM Id WHERE 'a'");
    for (int i = 0; i < 3000; ++i)
        chain += QStringLiteral(" CONTAINING 'a'");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Call(As(Sidorov), 20, {AnsiFromUnicode("(" + nested + ")")}).Status, TZReplyStatus::Ok);
    EXPECT_EQ(Fetch(As(Sidorov), "Provider_FP").Status, TZReplyStatus::Ok);
    EXPECT_LT(timer.elapsed(), 2000);
    timer.restart();
    Call(As(Admin), ZDisp::OLAP_Prepare, {chain});
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(SearchService, HostileConditionsAreRefusedAndChangeNothing)
{
    const qint64 before = Scalar("SELECT COUNT(*) FROM Id").toLongLong();
    const QString everyone = QStringLiteral("(A.CD<>0)");
    for (const char *condition : {"(A.ID='1'); DELETE FROM Id", "(A.ID='1') OR 1=1 --", "(A.ID='1')) OR ((1=1)",
                                  "(A.CD IN (SELECT UserCd FROM USERAREA))", "(A.ID='1')/*", "(A.ID=?)"}) {
        // The read behind a refused condition does not find the previous
        // condition's patients.
        for (const auto &[dispId, provider] : {std::pair{20, "Provider_FP"}, std::pair{22, "Provider_ID_Check"}}) {
            ASSERT_FALSE(Found(As(Admin), dispId, provider, everyone).isEmpty());
            const TZReply reply = Call(As(Admin), dispId, {AnsiFromUnicode(QString::fromUtf8(condition))});
            EXPECT_EQ(reply.Status, TZReplyStatus::ServerException) << condition;
            EXPECT_TRUE(Read(As(Admin), provider).Rows.isEmpty()) << condition;
        }
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Id").toLongLong(), before);

    // A condition of another table's columns fails on reading, not before.
    ASSERT_EQ(Call(As(Admin), 20, {AnsiFromUnicode(QStringLiteral("(PwdHash IS NOT NULL)"))}).Status,
              TZReplyStatus::Ok);
    TZRequest request;
    request.Op = TZRequestOp::GetRecords;
    request.ProviderName = QStringLiteral("Provider_FP");
    EXPECT_EQ(Dispatcher.Dispatch(As(Admin), request).Status, TZReplyStatus::ServerException);
}

TEST_F(SearchService, DistrictsAndTheIdentificationRightLimitWhatAUserSees)
{
    // Sidorov: his districts only, no identification data, and a condition
    // over identification data finds nobody.
    const QSet<qint32> all = Codes("SELECT CD FROM Id");
    // Within his districts, the access groups up to his user type (20).
    const QSet<qint32> his = Codes("SELECT P.CD FROM Patient P JOIN Id I ON I.DBCD = P.DBCD AND I.CD = P.CD "
                                   "WHERE P.AreaCD IN (3, 7) AND COALESCE(I.GAccess, 0) <= 10");
    ASSERT_FALSE(his.isEmpty());
    EXPECT_EQ(Found(As(Sidorov), 20, "Provider_FP", "(A.BirthSDate IS NOT NULL)"), his);
    EXPECT_EQ(Found(As(Admin), 20, "Provider_FP", "(A.BirthSDate IS NOT NULL)"), all);
    for (const QVariantList &row : Read(As(Sidorov), "Provider_FP").Rows) {
        EXPECT_TRUE(row.at(4).isNull());  // Family
        EXPECT_TRUE(row.at(17).isNull()); // InsuranceNum
        EXPECT_FALSE(row.at(7).isNull()); // BirthSDate
    }
    EXPECT_TRUE(Found(As(Sidorov), 20, "Provider_FP", "(A.Family IS NOT NULL)").isEmpty());

    // A district user with the identification right: the duplicate list
    // keeps the other districts' patients of the same family and initials,
    // without their identification; his condition never runs over them.
    TVmSrQuery(Db.Handle(), "INSERT INTO USERAREA (UserCd, AreaCd) VALUES (2, 3)").Exec();
    // Ivanov sees the access groups up to his user type (10).
    const QSet<qint32> district3 = Codes("SELECT P.CD FROM Patient P JOIN Id I ON I.DBCD = P.DBCD AND I.CD = P.CD "
                                         "WHERE P.AreaCD = 3 AND COALESCE(I.GAccess, 0) <= 10");
    const TDataPacket none = Read(As(Ivanov), "Provider_ID_Check");
    EXPECT_EQ(none.Fields.size(), 17);
    EXPECT_EQ(Found(As(Ivanov), 22, "Provider_ID_Check", "(Family IS NOT NULL) AND NOT (CD=0)"), district3);

    TVmSrQuery other(Db.Handle(),
                     "SELECT I.CD, I.Family, I.Name, I.Patronymic, I.InsuranceNum FROM Id I JOIN Patient P "
                     "ON P.DBCD = I.DBCD AND P.CD = I.CD WHERE P.AreaCD <> 3 AND I.InsuranceNum IS NOT NULL "
                     "ORDER BY I.CD LIMIT 1");
    ASSERT_TRUE(other.Step());
    const QString family = other.Value(1).toString();
    const auto check = [](const QString &family, const QString &name, const QString &patronymic,
                          const QString &insurance) {
        return "((REPLACE(UPPER(Family),'Ё','Е')='" + family + "')AND(REPLACE(UPPER(Name),'Ё','Е') LIKE '"
               + name.left(1) + "%')AND(REPLACE(UPPER(Patronymic),'Ё','Е') LIKE '" + patronymic.left(1)
               + "%')OR(InsuranceNum='" + insurance + "')) AND NOT (CD=0)";
    };
    const QSet<qint32> found = Found(As(Ivanov), 22, "Provider_ID_Check",
                                     check(family, other.Value(2).toString(), other.Value(3).toString(), "0"));
    EXPECT_TRUE(found.contains(other.Value(0).toInt()));
    for (const QVariantList &row : Read(As(Ivanov), "Provider_ID_Check").Rows)
        EXPECT_EQ(row.at(4).isNull(), !district3.contains(row.at(1).toInt()));
    // His insurance number alone, under another family, does not find him.
    EXPECT_FALSE(Found(As(Ivanov), 22, "Provider_ID_Check", check("НЕТТАКОЙ", "А", "Б", other.Value(4).toString()))
                     .contains(other.Value(0).toInt()));
}

// The duplicate check of a user without the identification right (Sidorov:
// districts 3 and 7) answers only what his rights show him: not whether a
// person of that name is registered, in his districts or elsewhere, nor his
// birth date and sex. A district user with the right still learns of the
// other district's patient.
TEST_F(SearchService, TheDuplicateCheckTellsAUserWithoutTheIdentificationRightNothingByName)
{
    TVmSrQuery(Db.Handle(), "INSERT INTO USERAREA (UserCd, AreaCd) VALUES (2, 3)").Exec();
    // A patient of each kind of district, in an access group both users see.
    const auto patientWhere = [&](const QString &areas) {
        TVmSrQuery row(Db.Handle(), "SELECT I.CD, I.Family, I.Name, I.Patronymic FROM Id I JOIN Patient P "
                                    "ON P.DBCD = I.DBCD AND P.CD = I.CD WHERE P.AreaCD "
                                        + areas + " AND COALESCE(I.GAccess, 0) <= 10 ORDER BY I.CD LIMIT 1");
        EXPECT_TRUE(row.Step()) << areas.toStdString();
        return std::make_pair(row.Value(0).toInt(), "((REPLACE(UPPER(Family),'Ё','Е')='" + row.Value(1).toString()
                                                        + "')AND(REPLACE(UPPER(Name),'Ё','Е') LIKE '"
                                                        + row.Value(2).toString().left(1)
                                                        + "%')AND(REPLACE(UPPER(Patronymic),'Ё','Е') LIKE '"
                                                        + row.Value(3).toString().left(1) + "%')) AND NOT (CD=0)");
    };
    const auto [elsewhere, elsewhereCheck] = patientWhere("NOT IN (3, 7)");
    const auto [his, hisCheck] = patientWhere("= 7");

    EXPECT_TRUE(Found(As(Ivanov), 22, "Provider_ID_Check", elsewhereCheck).contains(elsewhere));
    EXPECT_TRUE(Found(As(Sidorov), 22, "Provider_ID_Check", elsewhereCheck).isEmpty());
    EXPECT_TRUE(Found(As(Sidorov), 22, "Provider_ID_Check", hisCheck).isEmpty()) << his;
}

TEST_F(SearchService, RowsCarryThePatientTableTypesAndValues)
{
    // The search rows as SQLite holds them, field by field, typed as the
    // patient table declares its columns; stripped columns keep their type.
    const QStringList columns = ZVmSrWorkingListColumns();
    TVmSrQuery stored(Db.Handle(), QStringLiteral("SELECT %1 FROM Id ORDER BY CD").arg(columns.join(", ")));
    QMap<qint32, QVariantList> expected;
    while (stored.Step()) {
        QVariantList row;
        for (int i = 0; i < columns.size(); ++i)
            row << stored.Value(i);
        expected.insert(row.at(1).toInt(), row);
    }
    const TVmSrPacketLayout layout = [&] {
        TVmSrQuery meta(Db.Handle(), QStringLiteral("SELECT %1 FROM Id WHERE 0").arg(columns.join(", ")));
        TVmSrPacketLayout l;
        for (int i = 0; i < meta.ColumnCount(); ++i)
            l.Fields << ZVmSrFieldOfDeclType(meta.ColumnName(i), meta.ColumnDeclType(i));
        return l;
    }();
    ASSERT_EQ(Call(As(Admin), 20, {AnsiFromUnicode(QStringLiteral("(A.CD > 0)"))}).Status, TZReplyStatus::Ok);
    ASSERT_EQ(Call(As(Sidorov), 20, {AnsiFromUnicode(QStringLiteral("(A.CD > 0)"))}).Status, TZReplyStatus::Ok);
    for (qint16 user : {Admin, Sidorov}) {
        const TDataPacket packet = Read(As(user), "Provider_FP");
        ASSERT_EQ(packet.Fields.size(), layout.Fields.size());
        for (int i = 0; i < layout.Fields.size(); ++i) {
            EXPECT_EQ(packet.Fields[i].DataType, layout.Fields[i].DataType) << i;
            EXPECT_EQ(packet.Fields[i].Size, layout.Fields[i].Size) << i;
        }
        ASSERT_FALSE(packet.Rows.isEmpty());
        for (const QVariantList &row : packet.Rows) {
            const QVariantList want = expected.value(row.at(1).toInt());
            ASSERT_EQ(want.size(), row.size());
            for (int i = 0; i < row.size(); ++i) {
                if (row.at(i).isNull()) {
                    EXPECT_TRUE(want.at(i).isNull() || user == Sidorov) << columns.at(i).toStdString();
                    continue;
                }
                EXPECT_EQ(row.at(i), PacketValue(layout.Fields[i].DataType, want.at(i))) << columns.at(i).toStdString();
            }
        }
    }
}

// Outside his districts a user learns of a patient only from his duplicate
// list: any other code answers as one that does not exist.
TEST_F(SearchService, TakingAPatientFollowsTheUsersDistricts)
{
    TVmSrQuery(Db.Handle(), "INSERT INTO USERAREA (UserCd, AreaCd) VALUES (2, 3)").Exec();
    const auto take = [&](qint16 user, const QString &where) {
        TVmSrQuery key(Db.Handle(), "SELECT DBCD, CD FROM Patient WHERE " + where + " ORDER BY CD LIMIT 1");
        const bool found = key.Step();
        const TZReply reply =
            Call(As(user), 321, {found ? key.Value(0).toInt() : 1, found ? key.Value(1).toInt() : -5, {}, {}});
        EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        return std::make_tuple(reply.Result.toBool(), reply.Args.at(2).toInt(), reply.Args.at(3).toString());
    };
    const auto missing = take(Ivanov, "0");
    EXPECT_EQ(std::get<1>(missing), 16385);
    EXPECT_EQ(take(Ivanov, "AreaCD = 3"), std::make_tuple(true, 0, QString()));
    EXPECT_EQ(take(Ivanov, "AreaCD <> 3"), missing);
    EXPECT_EQ(take(Sidorov, "AreaCD NOT IN (3, 7)"), take(Sidorov, "0"));
    EXPECT_EQ(take(Admin, "AreaCD <> 3"), std::make_tuple(true, 0, QString()));

    // The duplicate check of that patient's family and initials lists him.
    TVmSrQuery names(Db.Handle(),
                     "SELECT I.Family, substr(I.Name, 1, 1), substr(I.Patronymic, 1, 1), I.CD FROM Id AS I "
                     "JOIN Patient AS P ON P.DBCD = I.DBCD AND P.CD = I.CD WHERE P.AreaCD <> 3 "
                     "ORDER BY P.CD LIMIT 1");
    ASSERT_TRUE(names.Step());
    const QString check =
        QStringLiteral("((REPLACE(UPPER(Family),'Ё','Е')='%1')AND(REPLACE(UPPER(Name),'Ё','Е') LIKE '%2%')"
                       "AND(REPLACE(UPPER(Patronymic),'Ё','Е') LIKE '%3%')) AND NOT (CD=0)")
            .arg(names.Value(0).toString(), ZFoldText(names.Value(1).toString()), ZFoldText(names.Value(2).toString()));
    ASSERT_TRUE(Found(As(Ivanov), 22, "Provider_ID_Check", check).contains(names.Value(3).toInt()));
    const auto listed = take(Ivanov, "AreaCD <> 3");
    EXPECT_EQ(std::get<0>(listed), false);
    EXPECT_EQ(std::get<1>(listed), 16387);
    EXPECT_NE(std::get<2>(listed), std::get<2>(missing));
}

TEST_F(SearchService, WorkingListKindsOfPatientsTakenOffTheRecord)
{
    for (const auto &[kind, reason] : {std::pair{5, 1}, {6, 2}, {7, 3}}) {
        const QSet<qint32> expected = Codes("SELECT CD FROM Patient WHERE UnRegTp = ?", {reason});
        const TZReply reply = Call(As(Admin), 9, {kind, QVariant(), {}, {}});
        ASSERT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
        EXPECT_EQ(reply.Args.at(2).toInt(), 0);
        QSet<qint32> listed;
        for (const QVariantList &row : Read(As(Admin), "Provider_WL").Rows)
            listed << row.at(1).toInt();
        EXPECT_EQ(listed, expected) << kind;
    }
}
