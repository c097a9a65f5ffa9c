// The working list against a real stand-in server with generated patients:
// loads by kind and by long code lists in portions the server accepts, the
// refresh that keeps the current patient, and rows copied by position.
#include "codec/ZSystem.h"
#include "patient_card/ZPatientInfo.h"
#include "patient_card/ZWorkingList.h"
#include "patient_card/_DM_PI_FB.h"
#include "platform/remote/DispCatalogue.h"
#include "session/ZSysInfo.h"
#include "session/ZUserHist_FB.h"
#include "session/ZUserInfo.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/ClientModel.h"
#include "testing/InterceptServer.h"
#include "testing/StandinSession.h"
#include "testing/WorkingListClient.h"

namespace {

// Runs the session against a server started with 40 generated patients.
class WorkingListStandin : public StandinSession
{
protected:
    QStringList InitArgs() const override { return {QStringLiteral("--demo-patients"), QStringLiteral("40")}; }

    // Each call opens its own connection to the server's database file. The first two result
    // columns are read as DBCD and CD.
    QList<TKey> Stored(const QString &sql)
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery query(db.Handle(), sql);
        QList<TKey> keys;
        while (query.Step())
            keys.append({query.Value(0).toInt(), query.Value(1).toInt()});
        return keys;
    }
    // Changes stored data directly, out of the client's sight, so that a later reload must fetch
    // the change from the server.
    void Exec(const QString &sql)
    {
        TVmSrDatabase db;
        db.Open(standin->DbFile());
        TVmSrQuery(db.Handle(), sql).Exec();
    }
    // Keys in the order of the list's index.
    QList<TKey> ByName(const QString &where = QStringLiteral("1"))
    {
        // The where text is pasted into the statement as it is; the default "1" matches every
        // patient. The ordering gives the same row order as the list's name index.
        return Stored(QStringLiteral("SELECT Id.DBCD, Id.CD FROM Id JOIN Patient AS P ON P.DBCD = Id.DBCD AND "
                                     "P.CD = Id.CD WHERE %1 ORDER BY Family, Name, Patronymic")
                          .arg(where));
    }
};

TEST_F(WorkingListStandin, LoadKindsGiveTheServersPatientsSortedByName)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TWLClient client(Session(), Session().AppServer);
    TZWorkingList &wl = *client.wl;

    // After a load no message reaches the sink, the current row is the first patient by name, and
    // the list's controls are enabled again.
    wl.Load_WL(TZWorkingList::ltAll);
    EXPECT_TRUE(sink.Shown().isEmpty());
    const QList<TKey> all = ByName();
    ASSERT_GE(all.size(), 40);
    EXPECT_EQ(client.Keys(), all);
    EXPECT_EQ(client.Current(), all.first());
    EXPECT_FALSE(client.dm.CDS_WL->ControlsDisabled());

    // A stored date of -32767 counts as no date, the same as NULL. The condition "0" expects
    // ltStart to give an empty list.
    const struct
    {
        qint32 Kind;
        QString Where;
    } kinds[] = {
        {TZWorkingList::ltOnRecord, QStringLiteral("(P.UnRegSDate IS NULL OR P.UnRegSDate = -32767) AND "
                                                   "(P.DeathSDate IS NULL OR P.DeathSDate = -32767)")},
        {TZWorkingList::ltDead, QStringLiteral("P.DeathSDate IS NOT NULL AND P.DeathSDate <> -32767")},
        {TZWorkingList::ltStart, QStringLiteral("0")},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.Kind);
        wl.Load_WL(kind.Kind);
        EXPECT_EQ(client.Keys(), ByName(kind.Where));
    }
    // Kind 3 prepares nothing: the list comes back as last prepared.
    wl.Load_WL(TZWorkingList::ltDead);
    const QList<TKey> dead = client.Keys();
    ASSERT_FALSE(dead.isEmpty());
    wl.Load_WL(3);
    EXPECT_EQ(client.Keys(), dead);
    EXPECT_TRUE(sink.Shown().isEmpty());

    // Recent patients: their codes, an empty history gives an empty list.
    wl.Load_WL(TZWorkingList::ltRecent);
    EXPECT_TRUE(client.Keys().isEmpty());
    client.pi->UH()->Add(all.at(5).CD, all.at(5).DBCD);
    client.pi->UH()->Add(all.at(2).CD, all.at(2).DBCD);
    wl.Load_WL(TZWorkingList::ltRecent);
    EXPECT_EQ(client.Keys(), (QList<TKey>{all.at(2), all.at(5)}));
}

TEST_F(WorkingListStandin, RefusedLoadIsShownWithItsKindAndTheListStaysUsable)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    // The server refuses to prepare the list.
    TInterceptServer server(Session().AppServer);
    // Returning true answers dispatch 9 in place of the server: the first two arguments are kept,
    // followed by an error code and a text. Returning false passes the call through.
    server.Intercept = [](qint32 dispId, int, QVariantList &args) {
        if (dispId != 9)
            return false;
        args = {args.value(0), args.value(1), 16385, QStringLiteral("Этот вид списка сервер не готовит")};
        return true;
    };
    TWLClient client(Session(), &server);
    // The refusal comes back as a single error note. Its text names Load_WL and the kind value 5,
    // which ltLeft sends.
    const TZResult loaded = client.wl->Load_WL(TZWorkingList::ltLeft);
    EXPECT_FALSE(loaded.Ok);
    ASSERT_EQ(loaded.Notes.size(), 1);
    EXPECT_EQ(loaded.Notes.first().Kind, TZNote::nkError);
    EXPECT_TRUE(loaded.Notes.first().Text.contains(QStringLiteral("Ошибка в процедуре Load_WL\r\nAID_WLLOADTP = 5")));
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_FALSE(client.dm.CDS_WL->ControlsDisabled());
}

TEST_F(WorkingListStandin, LongCodeListTravelsInPortionsAndKeepsTheServersOrder)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TInterceptServer server(Session().AppServer);
    QStringList portions;
    // Records the code list of every WL_PrepareCodes call and still lets the server answer.
    server.Intercept = [&](qint32 dispId, int, QVariantList &args) {
        if (dispId == ZDisp::WL_PrepareCodes)
            portions << args.value(0).toString();
        return false;
    };
    TWLClient client(Session(), &server);
    // 2500 codes: every stored patient, last one first, among absent codes.
    const QList<TKey> stored = Stored(QStringLiteral("SELECT DBCD, CD FROM Id ORDER BY CD DESC"));
    QStringList codes;
    QList<TKey> expected;
    // Every 60th position takes the next stored patient, highest CD first, until all of them are
    // placed. Every other position gets 5000000 + i, a code no patient has. For example, i = 0 and
    // i = 60 take the first two stored patients.
    for (int i = 0; codes.size() < 2500; ++i) {
        if (i % 60 == 0 && expected.size() < stored.size()) {
            codes << QString::number(stored.at(expected.size()).CD);
            expected << stored.at(expected.size());
        } else {
            codes << QString::number(5000000 + i);
        }
    }
    ASSERT_EQ(expected.size(), stored.size());
    QStringList shown;
    const TZResult loaded =
        client.wl->Load_WL_Codes(codes.join(QLatin1Char(',')), [&](const QString &text) { shown << text; });

    EXPECT_TRUE(loaded.Ok);
    EXPECT_TRUE(loaded.Notes.isEmpty());
    EXPECT_TRUE(sink.Shown().isEmpty());
    // A call carrying "-1" comes first. Then come the codes, in their original order, in portions
    // of at most 1000: 1000, 1000 and 500.
    ASSERT_EQ(portions.size(), 4);
    EXPECT_EQ(portions.at(0), QStringLiteral("-1"));
    EXPECT_EQ(portions.at(1), codes.mid(0, 1000).join(QLatin1Char(',')));
    EXPECT_EQ(portions.at(2), codes.mid(1000, 1000).join(QLatin1Char(',')));
    EXPECT_EQ(portions.at(3), codes.mid(2000).join(QLatin1Char(',')));
    // The progress callback counts from "0" up to the number of patients found.
    EXPECT_EQ(shown.first(), QStringLiteral("0"));
    EXPECT_EQ(shown.last(), QString::number(stored.size()));
    EXPECT_EQ(client.Keys(), ByName());
    // Without the name index the rows stand as the server sent them.
    client.dm.CDS_WL->SetIndexFieldNames(QString());
    EXPECT_EQ(client.Keys(), expected);
}

TEST_F(WorkingListStandin, BadPortionStopsTheLoadAndClosesTheList)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TWLClient client(Session(), Session().AppServer);
    QStringList codes;
    for (int i = 0; i < 1500; ++i)
        codes << QString::number(i + 1);
    // The code at position 1200, in the second portion, is not a number. That portion fails, the
    // load stops, and the list is closed with one error note.
    codes[1200] = QStringLiteral("1;DROP TABLE Id");
    const TZResult loaded = client.wl->Load_WL_Codes(codes.join(QLatin1Char(',')), {});
    EXPECT_FALSE(loaded.Ok);
    EXPECT_FALSE(client.dm.CDS_WL->Active());
    ASSERT_EQ(loaded.Notes.size(), 1);
    EXPECT_EQ(loaded.Notes.first().Kind, TZNote::nkError);
    EXPECT_TRUE(loaded.Notes.first().Text.startsWith(QStringLiteral("Непредвиденная ошибка при загрузке данных!\r\n")));
    // The patients stored in the database are still there afterwards.
    EXPECT_FALSE(Stored(QStringLiteral("SELECT DBCD, CD FROM Id")).isEmpty());
}

TEST_F(WorkingListStandin, RefreshReloadsTheSamePatientsAndReturnsToTheCurrentOne)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TInterceptServer server(Session().AppServer);
    TWLClient client(Session(), &server);
    TZWorkingList &wl = *client.wl;
    wl.Load_WL(TZWorkingList::ltAll);
    const QList<TKey> all = client.Keys();
    ASSERT_GE(all.size(), 10);
    const TKey current = all.at(7);
    ASSERT_TRUE(client.dm.CDS_WL->Locate(QStringLiteral("DBCD;CD"), QVariantList{current.DBCD, current.CD}));
    // The removed patient must stay out after the refresh, which shows that the refresh reloads
    // the rows the list holds rather than the kind.
    wl.RemoveFromWL(); // a local change, undone by nothing but a new load
    ASSERT_FALSE(client.dm.CDS_WL->Locate(QStringLiteral("DBCD;CD"), QVariantList{current.DBCD, current.CD}));
    client.dm.CDS_WL->Locate(QStringLiteral("DBCD;CD"), QVariantList{all.at(3).DBCD, all.at(3).CD});
    // Renaming the current patient moves them to the end of the name order once the list is
    // reloaded.
    Exec(QStringLiteral("UPDATE Id SET Family = 'ЯЯЯ' WHERE CD = %1").arg(all.at(3).CD));

    server.Calls.clear();
    // With fewer than 1000 rows a single WL_Prepare call is made, and the current patient stays
    // current at their new position.
    wl.RefreshWL({});
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_EQ(server.Calls.count(ZDisp::WL_Prepare), 1);
    EXPECT_EQ(client.Keys().size(), all.size() - 1);
    EXPECT_EQ(client.Keys().last(), all.at(3)); // the new name sorts it last
    EXPECT_EQ(client.Current(), all.at(3));
    EXPECT_FALSE(client.dm.CDS_WL->ControlsDisabled());

    // The current patient gone from the registry: back to the first row.
    Exec(QStringLiteral("DELETE FROM Id WHERE CD = %1").arg(all.at(3).CD));
    wl.RefreshWL({});
    EXPECT_EQ(client.Current(), client.Keys().first());
    EXPECT_EQ(client.Keys().size(), all.size() - 2);
}

TEST_F(WorkingListStandin, RefreshOfMoreThanAThousandRowsGoesInPortions)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TInterceptServer server(Session().AppServer);
    QList<int> portionSizes;
    server.Intercept = [&](qint32 dispId, int, QVariantList &args) {
        if (dispId == ZDisp::WL_PrepareCodes)
            portionSizes << int(args.value(0).toString().split(QLatin1Char(',')).size());
        return false;
    };
    TWLClient client(Session(), &server);
    TZWorkingList &wl = *client.wl;
    wl.Load_WL(TZWorkingList::ltAll);
    const QList<TKey> all = client.Keys();
    // 1001 rows: the stored patients and copies of the first one.
    while (client.dm.CDS_WL->RecordCount() < 1001)
        client.pi->CDSI_WL->InsertRecord({all.first().DBCD, all.first().CD});
    server.Calls.clear();
    wl.RefreshWL({});
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_EQ(server.Calls.count(ZDisp::WL_Prepare), 0);
    // No WL_Prepare call is made; 1001 codes go through WL_PrepareCodes as a one-code call, then
    // 1000 codes, then 1. The duplicates survive the refresh, since the row count stays 1001.
    EXPECT_EQ(portionSizes, (QList<int>{1, 1000, 1}));
    EXPECT_TRUE(client.dm.CDS_WL->Active());
    EXPECT_EQ(client.Keys().size(), 1001);
}

TEST_F(WorkingListStandin, RowsAreCopiedByPositionFromTheCard)
{
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("velmora-admin"));
    TWLClient client(Session(), Session().AppServer);
    TZWorkingList &wl = *client.wl;
    wl.Load_WL(TZWorkingList::ltAll);
    const QList<TKey> all = client.Keys();
    const TKey patient = all.at(4);
    ASSERT_TRUE(client.pi->Load(mdVIEW, patient.DBCD, patient.CD));
    TClientDataSet *id = client.dm.CDS_Id;

    // Present: the row is updated, nothing inserted.
    id->Edit();
    id->FieldByName(QStringLiteral("Family"))->SetAsString(QStringLiteral("АААА"));
    id->FieldByName(QStringLiteral("InsuranceNum"))->SetAsString(QStringLiteral("12345678901"));
    id->Post();
    // The key is already in the list, so AddToWL updates that row, inserts nothing and returns
    // false.
    EXPECT_FALSE(wl.AddToWL(id));
    EXPECT_EQ(client.Keys().size(), all.size());
    ASSERT_TRUE(client.dm.CDS_WL->Locate(QStringLiteral("DBCD;CD"), QVariantList{patient.DBCD, patient.CD}));
    TClientDataSet *row = client.dm.CDS_WL;
    for (const char *column : {"ID", "MapNumber", "Family", "Name", "BirthSDate", "Sex", "GAccess", "RegInfo"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(row->FieldByName(QLatin1String(column))->Value(), id->FieldByName(QLatin1String(column))->Value());
    }
    // The insurance number comes from its own column, not the policy date
    // that stands at its position.
    EXPECT_EQ(row->FieldByName(QStringLiteral("InsuranceNum"))->AsString(), QStringLiteral("12345678901"));

    // A new key: inserted; the old key given explicitly: that row updated.
    id->Edit();
    id->FieldByName(QStringLiteral("CD"))->SetAsInteger(7777777);
    id->Post();
    // A key not yet in the list is inserted, and AddToWL returns true.
    EXPECT_TRUE(wl.AddToWL(id));
    EXPECT_EQ(client.Keys().size(), all.size() + 1);
    id->Edit();
    id->FieldByName(QStringLiteral("CD"))->SetAsInteger(8888888);
    id->Post();
    // When the old key is given explicitly, the row under 7777777 is updated and takes the new CD
    // 8888888.
    EXPECT_FALSE(wl.AddToWL(id, patient.DBCD, 7777777));
    EXPECT_EQ(client.Keys().size(), all.size() + 1);
    EXPECT_TRUE(client.dm.CDS_WL->Locate(QStringLiteral("DBCD;CD"), QVariantList{patient.DBCD, 8888888}));

    // Takes the patient info's keys from the current list row.
    wl.Load_DBCD_Cd_From_WL();
    EXPECT_EQ(client.pi->PatientCD(), 8888888);
    EXPECT_TRUE(client.pi->UnLoad());

    // The rights check of the current row against the user's level.
    row->Edit();
    row->FieldByName(QStringLiteral("GAccess"))->SetAsInteger(3);
    row->Post();
    client.user.UType = 2;
    // A user of level 2 is refused a row marked 3 and gets one info note. A user of level 3 gets
    // access.
    const TZResult denied = wl.IsAccess();
    EXPECT_FALSE(denied.Ok);
    EXPECT_EQ(denied.Notes,
              (QList<TZNote>{{TZNote::nkInfo, QStringLiteral("Недостаточно прав для доступа к информации!")}}));
    client.user.UType = 3;
    EXPECT_TRUE(wl.IsAccess());

    // Removing the last rows one by one, then once more on the empty list.
    while (!client.dm.CDS_WL->IsEmpty())
        wl.RemoveFromWL();
    // A removal on the empty list does not fail. Afterwards the keys read from the list are DBCD 0
    // and CD -1.
    wl.RemoveFromWL();
    wl.Load_DBCD_Cd_From_WL();
    EXPECT_EQ(client.pi->DBCD(), 0);
    EXPECT_EQ(client.pi->PatientCD(), -1);
}

} // namespace
