// Rights, options and access checks of the current user; the system data's
// defaults for missing values. The server is a small fake here: the same
// loads against the real server are in SysInfoStandinTest.
#include "session/ZUserInfo.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/IAppServer.h"
#include "session/ZSysInfo.h"
#include <gtest/gtest.h>

namespace {

// Fake application server. Call records only its dispatch id, and GetRecords records the provider
// name and returns that provider's packet, or an empty default packet when none is registered.
class TPacketServer : public IAppServer
{
public:
    QVariant Call(qint32 dispId, QVariantList &) override
    {
        Log.append(QString::number(dispId));
        return QVariant();
    }
    QByteArray GetRecords(const QString &providerName, qint32, bool) override
    {
        Log.append(providerName);
        return Packets.value(providerName).Encode();
    }
    // Packets keyed by provider name. Tests fill this before calling Load.
    QMap<QString, TDataPacket> Packets;
    // Calls in order: dispatch ids as decimal text, provider names as given.
    QStringList Log;
};

// Bit is the position in USysOpt and Right is the getter for it. Inverted marks a right that is
// true while its bit is clear.
struct RightCase
{
    int Bit;
    bool (TZUserInfo::*Right)() const;
    bool Inverted;
};

class UserInfo : public ::testing::Test
{
protected:
    // Each dataset is paired with its provider name. All four datasets and the fake server belong
    // to the fixture, which must outlive the object returned here.
    TZUserInfo MakeInfo(bool isFederalLevel = false)
    {
        return TZUserInfo(&users, "Provider_Users", &user, "Provider_User", &area, "Provider_UserArea", &opt,
                          "Provider_UserOpt", &server, isFederalLevel);
    }

    TPacketServer server;
    TClientDataSet users, user, area, opt;
    // Collects the messages the code would show, so a test can check that a failed check stayed
    // silent or showed exactly one message.
    TZRecordingMessageSink sink;
};

TEST_F(UserInfo, EveryRightFollowsItsBitInvertedWhereTheTableSaysSo)
{
    // Bits 9, 18, 20 and 25 have no entry. Only bits 22 and 23 are inverted.
    const RightCase cases[] = {
        {0, &TZUserInfo::UReadOnly, false},        {1, &TZUserInfo::UCanEditRU, false},
        {2, &TZUserInfo::UEncryption, false},      {3, &TZUserInfo::URep_F7, false},
        {4, &TZUserInfo::URep_F35, false},         {5, &TZUserInfo::URep_RT, false},
        {6, &TZUserInfo::URep_AB_1, false},        {7, &TZUserInfo::URep_AB_2, false},
        {8, &TZUserInfo::URep_AB_3, false},        {10, &TZUserInfo::URep_AB_5, false},
        {11, &TZUserInfo::URep_AB_6, false},       {12, &TZUserInfo::URep_Prep, false},
        {13, &TZUserInfo::URep_OW, false},         {14, &TZUserInfo::UQL, false},
        {15, &TZUserInfo::UQL_F35, false},         {16, &TZUserInfo::ULoadAllToWL, false},
        {17, &TZUserInfo::UNoObs, false},          {19, &TZUserInfo::URep_OLAP, false},
        {21, &TZUserInfo::URep_QL_Ext, false},     {22, &TZUserInfo::UPatients, true},
        {23, &TZUserInfo::UPatients_ID, true},     {24, &TZUserInfo::UAvtoUpdate, false},
        {26, &TZUserInfo::UCanOnlyAddToRU, false}, {27, &TZUserInfo::UIsWarnings, false},
        {28, &TZUserInfo::UIsDisabled, false},     {29, &TZUserInfo::UOnlyObsMode, false},
    };
    TZUserInfo info = MakeInfo();
    for (const RightCase &c : cases) {
        SCOPED_TRACE(c.Bit);
        // Exactly one bit is set, so every other right must sit at its all-clear value.
        info.SetUSysOpt(qint32(1u << c.Bit));
        EXPECT_EQ((info.*c.Right)(), !c.Inverted);
        // No other right moves with it.
        for (const RightCase &other : cases) {
            if (other.Bit != c.Bit) {
                EXPECT_EQ((info.*other.Right)(), other.Inverted) << "bit " << other.Bit;
            }
        }
        info.SetUSysOpt(0);
        EXPECT_EQ((info.*c.Right)(), c.Inverted);
    }
    // Bits that carry nothing, and the right that is never set.
    info.SetUSysOpt(qint32((1u << 9) | (1u << 18) | (1u << 20) | (1u << 25) | (3u << 30)));
    for (const RightCase &c : cases)
        EXPECT_EQ((info.*c.Right)(), c.Inverted) << "bit " << c.Bit;
    EXPECT_FALSE(info.URep_URep_AB_4());
}

TEST_F(UserInfo, WarningsAreOffAtFederalLevel)
{
    TZUserInfo regional = MakeInfo();
    regional.SetUSysOpt(qint32(1u << 27));
    EXPECT_TRUE(regional.UIsWarnings());
    TZUserInfo federal = MakeInfo(true);
    federal.SetUSysOpt(qint32(1u << 27));
    EXPECT_FALSE(federal.UIsWarnings());
}

TEST_F(UserInfo, OptionsWithTheInvertedRecordInformationBit)
{
    // Bit 0 gives VisibleCodes, bit 1 inverted gives RootControlsVisible, and bit 2 gives
    // FullScreenRK. For example, 7 sets all three and gives true, false, true. GetTypeVisibleId
    // follows VisibleCodes: tvBegin or tvNone.
    struct
    {
        qint32 Options;
        bool VisibleCodes, RootControlsVisible, FullScreenRK;
    } const cases[] = {
        {0, false, true, false}, {1, true, true, false}, {2, false, false, false},
        {4, false, true, true},  {7, true, false, true},
    };
    TZUserInfo info = MakeInfo();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Options);
        info.SetUUserOpt(c.Options);
        EXPECT_EQ(info.UVisibleCodes(), c.VisibleCodes);
        EXPECT_EQ(info.URootControlsVisible(), c.RootControlsVisible);
        EXPECT_EQ(info.UFullScreenRK(), c.FullScreenRK);
        EXPECT_EQ(info.GetTypeVisibleId(), c.VisibleCodes ? tvBegin : tvNone);
    }
}

TEST_F(UserInfo, AccessChecks)
{
    struct
    {
        quint16 UType;
        qint32 GAccess;
        bool Allowed;
    } const levels[] = {{2, 3, false}, {3, 3, true}, {10, 3, true}, {0, 0, true}, {0, 1, false}};
    TZUserInfo info = MakeInfo();
    for (const auto &c : levels) {
        info.UType = c.UType;
        EXPECT_EQ(bool(info.IsAccess(c.GAccess)), c.Allowed) << c.UType << " / " << c.GAccess;
    }

    struct
    {
        bool ReadOnly;
        TZMode Mode;
        bool Allowed;
    } const modes[] = {{false, mdEDIT, true}, {false, mdADD, true}, {true, mdVIEW, true},
                       {true, mdEDIT, false}, {true, mdADD, false}, {true, mdDEL, false}};
    for (const auto &c : modes) {
        info.SetUSysOpt(c.ReadOnly ? 1 : 0);
        EXPECT_EQ(bool(info.IsAccessMode(c.Mode)), c.Allowed) << c.ReadOnly << " / " << c.Mode;
    }
    // A refused IsAccess or IsAccessMode returns its result without showing anything.
    EXPECT_TRUE(sink.Shown().isEmpty());
    // USysOpt is still 1 from the last mode case, which gives mdVIEW. Setting 2 clears bit 0 and
    // sets bit 1, which gives mdEDIT.
    EXPECT_EQ(info.GetModeRU(), mdVIEW);
    info.SetUSysOpt(2);
    EXPECT_EQ(info.GetModeRU(), mdEDIT);
}

TEST_F(UserInfo, AdministratorModeCheck)
{
    TZUserInfo info = MakeInfo();
    EXPECT_TRUE(info.IsAccessMode_Admin(mdVIEW));
    // Before any load, edit is refused with one info note shown in a box, while view already
    // passes.
    const TZResult edit = info.IsAccessMode_Admin(mdEDIT);
    EXPECT_FALSE(edit);
    EXPECT_EQ(edit.Notes, (QList<TZNote>{{TZNote::nkInfo, QStringLiteral("Недостаточно прав для правки информации!"),
                                          TZNote::nfBox}}));
    // One user row with UType 30, one option row and no area rows. After loading, the same edit
    // check passes.
    server.Packets["Provider_User"] = {{{"CD", ftSmallint},
                                        {"UType", ftSmallint},
                                        {"USysOpt", ftInteger},
                                        {"UFIO", ftString, 38},
                                        {"UName", ftString, 31}},
                                       {{1, 30, 0, QString("А"), QString("ADMIN")}}};
    server.Packets["Provider_UserArea"] = {{{"UserCd", ftSmallint}, {"AreaCd", ftSmallint}}, {}};
    server.Packets["Provider_UserOpt"] = {
        {{"CD", ftSmallint}, {"URegion", ftSmallint}, {"UDefaultMode", ftSmallint}, {"UUserOpt", ftInteger}},
        {{1, 50, 1, 0}}};
    ASSERT_TRUE(info.Load(1, false, true));
    EXPECT_TRUE(info.IsAccessMode_Admin(mdEDIT));
    // Load first makes a Call with dispatch id 15, then reads the three providers in this order.
    EXPECT_EQ(server.Log, (QStringList{"15", "Provider_User", "Provider_UserArea", "Provider_UserOpt"}));
}

// With no row for the user, Load stops after Provider_User and returns false. CD, URegion and
// UDefaultMode keep their starting values, the USysOpt set before the call is kept, and the user
// dataset is left closed.
TEST_F(UserInfo, UserWithoutARowChangesNothing)
{
    server.Packets["Provider_User"] = {{{"CD", ftSmallint},
                                        {"UType", ftSmallint},
                                        {"USysOpt", ftInteger},
                                        {"UFIO", ftString, 38},
                                        {"UName", ftString, 31}},
                                       {}};
    TZUserInfo info = MakeInfo();
    info.SetUSysOpt(1);
    EXPECT_FALSE(info.Load(9, true, true));
    EXPECT_EQ(server.Log, (QStringList{"15", "Provider_User"}));
    EXPECT_EQ(info.CD, 0);
    EXPECT_EQ(info.URegion, -1);
    EXPECT_EQ(info.UDefaultMode, 1);
    EXPECT_TRUE(info.UReadOnly());
    EXPECT_FALSE(info.ZIsLoad());
    EXPECT_FALSE(user.Active());
}

// One-row system-data packet. Only the local-registry code, the basic flag, BoolValues and
// SuppInfo vary. DBCD is region 83 times 2^24, which puts the region in the top byte.
TDataPacket SysInfoPacket(const QVariant &locDBCD, const QVariant &basicLocDB, qint32 boolValues,
                          const QByteArray &suppInfo)
{
    return {{{"RegionCD", ftSmallint},
             {"OrgName", ftString, 64},
             {"CurrYear", ftSmallint},
             {"MapNumberTP", ftSmallint},
             {"BoolValues", ftInteger},
             {"SuppInfo", ftBlob},
             {"DBCD", ftInteger},
             {"LocDBCD", ftSmallint},
             {"BasicLocDB", ftBoolean},
             {"DBVERINFO", ftInteger}},
            {{83, QString("Орг"), 2025, 2, boolValues, suppInfo, 83 * 16777216, locDBCD, basicLocDB, 7}}};
}

TEST(SysInfo, MissingLocalRegistryValuesMakeTheBasicRegistry)
{
    TPacketServer server;
    TClientDataSet cds;
    TZSysInfo info(&cds, &server, "Provider_SysInfo");
    struct
    {
        QVariant LocDBCD, BasicLocDB;
        qint16 ExpectedLocDBCD;
        bool Basic, IsBasic;
    } const cases[] = {
        {QVariant(), QVariant(), 1, true, true},
        {2, QVariant(), 2, true, false},
        {1, false, 1, false, false},
        {0, true, 0, true, false},
    };
    for (const auto &c : cases) {
        server.Packets["Provider_SysInfo"] = SysInfoPacket(c.LocDBCD, c.BasicLocDB, 0, QByteArray());
        info.Load();
        EXPECT_EQ(info.LocDBCD(), c.ExpectedLocDBCD);
        EXPECT_EQ(info.BasicLocDB(), c.Basic);
        EXPECT_EQ(info.IsBasicLocDB(), c.IsBasic);
    }
    TZRecordingMessageSink sink;
    // The last case leaves LocDBCD at 0, so the check fails and ZShowResult shows exactly one
    // message.
    EXPECT_FALSE(ZShowResult(info.CheckIsLocDBCD()));
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, QStringLiteral("В системных данных не задан код локальной велморы!"));
}

TEST(SysInfo, BitsRegionAndBrokenTitleData)
{
    TPacketServer server;
    TClientDataSet cds;
    TZSysInfo info(&cds, &server, "Provider_SysInfo");
    TZSuppInfo_SysInfo title;
    title.SetF7_KodOKPO("123");
    // BoolValues 5 sets bits 0 and 2 and clears bit 1. The title data come from a real
    // TZSuppInfo_SysInfo, so they parse.
    server.Packets["Provider_SysInfo"] = SysInfoPacket(1, true, 5, title.GetDataAsString());
    info.Load();
    EXPECT_TRUE(info.CloseId());
    EXPECT_FALSE(info.DeleteVapidObs());
    EXPECT_TRUE(info.Generators_Initialized());
    // 83 * 16777216 is 83 << 24, the value also stored in DBCD.
    EXPECT_EQ(info.RegionCD_As_HighPart(), 83 * 16777216);
    EXPECT_TRUE(info.IsRegionCD_UXE());
    EXPECT_EQ(info.F7_2016_KodOKPO(), "123");
    EXPECT_EQ(info.DBVerInfo(), 7);

    // Title data that do not parse leave the defaults; the rest loads.
    server.Packets["Provider_SysInfo"] = SysInfoPacket(1, true, 2, QByteArray::fromHex("0203020302ff"));
    // Reloading resets the title fields, so the "123" from the first load does not survive.
    // BoolValues 2 now sets DeleteVapidObs, and ordinary fields such as CurrYear still load.
    info.Load();
    EXPECT_TRUE(info.F7_2016_KodOKPO().isEmpty());
    EXPECT_TRUE(info.DeleteVapidObs());
    EXPECT_EQ(info.CurrYear(), 2025);
}

} // namespace
