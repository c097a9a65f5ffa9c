// System data and the current user loaded from a real stand-in server.
#include "platform/dataset/ClientDataSet.h"
#include "session/ZSysInfo.h"
#include "session/ZUserInfo.h"
#include "testing/StandinSession.h"

namespace {

// Fixture over a server session: each test logs in as a seeded user, then reads that user's data
// through providers named by the tests.
class SysInfoStandin : public StandinSession
{
protected:
    // Builds the user info over the four fixture data sets and their provider names, then loads it
    // for the logged-in user. A failed Load is only recorded as a failed expectation, so the
    // object is still returned and the caller's checks run against whatever was read.
    std::unique_ptr<TZUserInfo> LoadUser()
    {
        auto info =
            std::make_unique<TZUserInfo>(&users, "Provider_Users", &user, "Provider_User", &userArea,
                                         "Provider_UserArea", &userOpt, "Provider_UserOpt", Session().AppServer);
        // WorkUserCD is narrowed to qint16 for Load. The area and admin flags come from the login
        // rather than being fixed here.
        EXPECT_TRUE(info->Load(qint16(Session().WorkUserCD), Session().IsUserArea, Session().IsAdminLogin));
        return info;
    }

    // The data sets are members and are passed by address, so they live as long as the fixture and
    // outlast the TZUserInfo that LoadUser hands back.
    TClientDataSet users, user, userArea, userOpt;
};

TEST_F(SysInfoStandin, SystemDataCarryTheSeedValues)
{
    LogIn("IVANOV", "ivanov-2026");
    TClientDataSet cds;
    // The data set is local and is passed in by address with the provider name; Load fills it from
    // the server.
    TZSysInfo info(&cds, Session().AppServer, "Provider_SysInfo");
    info.Load();

    EXPECT_EQ(info.RegionCD(), 50);
    EXPECT_EQ(info.OrgName(), QStringLiteral("Областной онкологический диспансер"));
    EXPECT_EQ(info.CurrYear(), 2026);
    EXPECT_EQ(info.MapNumberTP(), 1);
    // 838860800 is 50 × 16777216, the value RegionCD_As_HighPart is expected to give for region 50
    // below.
    EXPECT_EQ(info.DBCD(), 838860800);
    EXPECT_EQ(info.DBCD_As_String(), "838860800");
    EXPECT_EQ(info.RegionCD_As_HighPart(), 50 * 16777216);
    EXPECT_EQ(info.LocDBCD(), 1);
    EXPECT_TRUE(info.IsBasicLocDB());
    EXPECT_FALSE(info.CloseId());
    EXPECT_EQ(info.F7_2016_OrgName(), QStringLiteral("ГБУЗ «Областной онкологический диспансер»"));
    EXPECT_EQ(info.F7_2016_Address(), QStringLiteral("г. Велмора, ул. Лесная, 12"));
    EXPECT_EQ(info.F7_2016_KodOKPO(), "01234567");
    // After Load the data set is expected to be closed again, so the checked values must already
    // have been copied into the info object.
    EXPECT_FALSE(cds.Active());
}

TEST_F(SysInfoStandin, ReadOnlyClerkOfTwoDistrictsLoadsRightsOptionsAndDistricts)
{
    LogIn("SIDOROV", "sidorov-2026");
    const auto info = LoadUser();

    // Seed values for SIDOROV: code 5, type 10 and region 50, the same region as the system data.
    EXPECT_EQ(info->CD, 5);
    EXPECT_EQ(info->UType, 10);
    EXPECT_EQ(info->UName, "SIDOROV");
    EXPECT_EQ(info->UFIO, QStringLiteral("Сидоров Сидор Сидорович"));
    // Both districts are expected, in the order 3 then 7; an empty list is what a user without
    // district rows gets.
    EXPECT_EQ(info->UArea(), (QList<qint32>{3, 7}));
    EXPECT_EQ(info->URegion, 50);
    EXPECT_FALSE(info->DefaultEdit());
    // Rights 0, 3, 4 and the inverted 23; options 0 and the inverted 1.
    EXPECT_TRUE(info->UReadOnly());
    EXPECT_TRUE(info->URep_F7() && info->URep_F35());
    EXPECT_FALSE(info->URep_OLAP() || info->URep_RT() || info->UCanEditRU() || info->UAvtoUpdate());
    EXPECT_TRUE(info->UPatients());
    EXPECT_FALSE(info->UPatients_ID());
    EXPECT_TRUE(info->UVisibleCodes());
    EXPECT_FALSE(info->URootControlsVisible());
    EXPECT_FALSE(info->UFullScreenRK());

    // Type 10 reaches access group 10, not 20; read-only may only view.
    EXPECT_TRUE(info->IsAccess(10));
    EXPECT_TRUE(info->IsAccessMode(mdVIEW));
    // Builds the single note a refusal is expected to carry: an info-kind text shown as a box.
    const auto infoBox = [](const QString &text) { return QList<TZNote>{{TZNote::nkInfo, text, TZNote::nfBox}}; };
    // TZResult tests false on refusal and keeps its reason in Notes, so one value gives both the
    // answer and the message.
    const TZResult group = info->IsAccess(20);
    EXPECT_FALSE(group);
    EXPECT_EQ(group.Notes, infoBox(QStringLiteral("Недостаточно прав для доступа к информации!")));
    const TZResult add = info->IsAccessMode(mdADD);
    EXPECT_FALSE(add);
    EXPECT_EQ(add.Notes, infoBox(QStringLiteral("Недостаточно прав для правки информации!")));
}

TEST_F(SysInfoStandin, UserWithoutDistrictsAndOwnOptions)
{
    LogIn("IVANOV", "ivanov-2026");
    const auto info = LoadUser();

    EXPECT_EQ(info->CD, 2);
    EXPECT_EQ(info->UType, 10);
    EXPECT_TRUE(info->UArea().isEmpty());
    EXPECT_TRUE(info->DefaultEdit());
    EXPECT_TRUE(info->UAvtoUpdate());
    EXPECT_FALSE(info->UReadOnly());
    EXPECT_TRUE(info->UPatients() && info->UPatients_ID());
    EXPECT_TRUE(info->UFullScreenRK());
    EXPECT_TRUE(info->URootControlsVisible());
    EXPECT_TRUE(info->IsAccessMode(mdEDIT));
    EXPECT_FALSE(info->IsAccessMode_Admin(mdEDIT));
}

} // namespace
