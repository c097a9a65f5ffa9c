// The recent-patients list saved to and read back from a real stand-in
// server.
#include "codec/TZRc6RApi.h"
#include "foundation/ZDataList.h"
#include "foundation/ZEncryptComp.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispSignatures.h"
#include "session/ZData_User.h"
#include "session/ZUserHist_FB.h"
#include "session/_DM_UI_FB.h"
#include "testing/InterceptServer.h"
#include "testing/StandinSession.h"

namespace {

constexpr qint32 Dbcd = 50 << 24;

class UserHistStandin : public StandinSession
{
protected:
    void SetUp() override
    {
        StandinSession::SetUp();
        LogIn("IVANOV", "ivanov-2026"); // his packets travel enciphered
        ASSERT_TRUE(Session().IsDataEncryption);
    }
    // The list of the session's user over the server (the session's own
    // by default).
    std::unique_ptr<TZUserHist> MakeHist(IAppServer *server) { return MakeHist(server, Session()); }
    std::unique_ptr<TZUserHist> MakeHist(IAppServer *server, TZSession &session)
    {
        auto cds = std::make_unique<TZClientDataSet>();
        cds->Load_ZEncrypt(&session.Cipher, session.IsDataEncryption);
        auto hist =
            std::make_unique<TZUserHist>(qint16(session.WorkUserCD), 100, cds.get(), server, "Provider_UserHist");
        datasets.push_back(std::move(cds));
        return hist;
    }
    // The administrator closes IVANOV's session, as the connected users'
    // window does.
    void CloseIvanov()
    {
        TStandinClient admin;
        ASSERT_EQ(LogInOther(admin, "ADMIN", "velmora-admin"), 0);
        ZConnectServer(admin.Session, admin.Con.SocketConnection());
        TZDataList users(ZDataClass<TZData_User_Ext>());
        QString text;
        ASSERT_EQ(ZUsers_GetState(admin.Session, users, text), 0) << text.toStdString();
        for (qsizetype i = 0; i < users.Count(); ++i)
            if (const auto *user = static_cast<const TZData_User_Ext *>(users.Items(i)); user->UserName() == "IVANOV") {
                ASSERT_EQ(ZUser_Close(admin.Server(), user->UserIndex(), QStringLiteral("Обновление"), text), 0);
            }
    }
    qint64 StoredFirstCode()
    {
        return Stored("SELECT C001 FROM USERHIST WHERE UserCd = ?", {Session().WorkUserCD}).toLongLong();
    }
    static QList<qint64> Codes(const TZUserHist &hist)
    {
        QList<qint64> codes;
        for (qint32 i = 0; i < hist.Codes().Count(); ++i)
            codes.append(hist.Codes().GetValue(i));
        return codes;
    }

    std::vector<std::unique_ptr<TZClientDataSet>> datasets;
};

TEST_F(UserHistStandin, RepeatedPatientMovesToTheEndAndTheListIsSavedOnlyWhenChanged)
{
    TInterceptServer server(Session().AppServer);
    auto hist = MakeHist(&server);
    hist->Load();
    EXPECT_TRUE(Codes(*hist).isEmpty());
    EXPECT_TRUE(hist->Save()); // nothing changed
    EXPECT_TRUE(server.Calls.isEmpty());

    hist->Add(5, Dbcd);
    hist->Add(6, Dbcd);
    hist->Add(5, Dbcd);
    hist->Add(5, Dbcd);
    const TZResult saved = hist->Save();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(saved.Notes.isEmpty());
    EXPECT_TRUE(hist->Save()); // saved already
    EXPECT_EQ(server.Calls, QList<qint32>{ZDisp::UserHist_Save});

    auto reread = MakeHist(Session().AppServer);
    reread->Load();
    const qint64 high = qint64(Dbcd) << 32;
    EXPECT_EQ(Codes(*reread), (QList<qint64>{high + 6, high + 5}));
    // The most recent patient again changes nothing.
    reread->Add(5, Dbcd);
    EXPECT_FALSE(reread->Changed());
}

TEST_F(UserHistStandin, KeepsTheHundredMostRecentPatients)
{
    auto hist = MakeHist(Session().AppServer);
    hist->Load();
    for (qint32 patient = 1; patient <= 101; ++patient)
        hist->Add(patient, Dbcd);
    EXPECT_TRUE(hist->Save());

    auto reread = MakeHist(Session().AppServer);
    reread->Load();
    const QList<qint64> codes = Codes(*reread);
    ASSERT_EQ(codes.size(), 100);
    EXPECT_EQ(codes.front(), TZUserHist::Code(2, Dbcd));
    EXPECT_EQ(codes.back(), TZUserHist::Code(101, Dbcd));

    // A shorter list clears the columns it no longer uses.
    reread->Clear();
    reread->Add(7, Dbcd);
    EXPECT_TRUE(reread->Save());
    auto third = MakeHist(Session().AppServer);
    third->Load();
    EXPECT_EQ(Codes(*third), QList<qint64>{TZUserHist::Code(7, Dbcd)});
}

TEST_F(UserHistStandin, RefusedSaveTellsTheServersTextAndIsKeptForTheNextSave)
{
    TInterceptServer server(Session().AppServer);
    server.Intercept = [](qint32 dispId, int count, QVariantList &args) {
        if (dispId != ZDisp::UserHist_Save || count != 1)
            return false;
        args = {args.at(0), 16385, QStringLiteral("База данных недоступна")};
        return true;
    };
    auto hist = MakeHist(&server);
    hist->Load();
    hist->Add(9, Dbcd);
    const TZResult refused = hist->Save();
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.Notes, (QList<TZNote>{{TZNote::nkInfo, QStringLiteral("База данных недоступна")}}));
    EXPECT_TRUE(hist->Changed());
    EXPECT_TRUE(hist->Save());
    EXPECT_EQ(server.Calls, (QList<qint32>{ZDisp::UserHist_Save, ZDisp::UserHist_Save}));
    EXPECT_FALSE(hist->Changed());
}

// The administrator closes the session after the list was loaded: the
// ended session is served the save alone, and the list is kept all the same.
TEST_F(UserHistStandin, AListLoadedBeforeTheAdministratorClosedTheSessionIsStillSaved)
{
    auto hist = MakeHist(Session().AppServer);
    hist->Load();
    hist->Add(11, Dbcd);
    CloseIvanov();

    EXPECT_TRUE(hist->Save());
    EXPECT_FALSE(hist->Changed());
    EXPECT_EQ(Stored("SELECT CodeCount FROM USERHIST WHERE UserCd = ?", {Session().WorkUserCD}).toInt(), 1);
    EXPECT_EQ(StoredFirstCode(), TZUserHist::Code(11, Dbcd));
}

// Closed on one computer, IVANOV logs in again on another at once and reads
// his list; the closed program then stores its own list as it closes. The
// new login's list is stored after it, with no conflict shown for a row he
// never touched.
TEST_F(UserHistStandin, TheNextLoginAfterACloseStoresItsListOverTheClosedProgramsOne)
{
    auto closed = MakeHist(Session().AppServer);
    closed->Load();
    closed->Add(11, Dbcd);
    CloseIvanov();

    TStandinClient again;
    ASSERT_EQ(LogInOther(again, "IVANOV", "ivanov-2026"), 0);
    auto hist = MakeHist(again.Server(), again.Session);
    hist->Load();
    hist->Add(12, Dbcd);
    ASSERT_TRUE(closed->Save());
    ASSERT_EQ(StoredFirstCode(), TZUserHist::Code(11, Dbcd));

    const TZResult saved = hist->Save();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(saved.Notes.isEmpty()) << saved.Notes.value(0).Text.toStdString();
    auto reread = MakeHist(again.Server(), again.Session);
    reread->Load();
    EXPECT_EQ(Codes(*reread), QList<qint64>{TZUserHist::Code(12, Dbcd)});
}

TEST_F(UserHistStandin, AnotherUsersListCannotBeWritten)
{
    TDeltaPacket delta;
    delta.Fields = {{"UserCd", ftSmallint}, {"CodeCount", ftInteger}};
    delta.Changes = {{dkModify, {3, 0}, {false, true}, {3, 1}}};
    QByteArray packet = delta.Encode();
    Session().Cipher.Encrypt(packet);
    Session().Cipher.Restart();
    QVariantList args{packet};
    Session().AppServer->Call(ZDisp::UserHist_Save, args);
    EXPECT_EQ(ZDispOut(args, ZArg::UserHist_Save::Code).toInt(), 16385);
    EXPECT_TRUE(ZDispOut(args, ZArg::UserHist_Save::Text).toString().contains(QStringLiteral("только свой")))
        << ZDispOut(args, ZArg::UserHist_Save::Text).toString().toStdString();
}

} // namespace
