// The main form over a stand-in for the program's form groups: which items
// a user's rights and the build's switches enable and show, how commands
// load or release the card group, how report commands reach the posted
// message handler, and the close step.
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/Globals.h"
#include "session/Main.h"
#include "session/T_dmCON.h"
#include "session/ZFormGroups.h"
#include "session/ZGlobExHandler.h"
#include "session/ZUserInfo.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every function exists; the calls are recorded in order.
class TRecordingGroups : public IZFormGroups
{
public:
    bool ZHasCommand(const QString &AItem) const override { return !Missing.contains(AItem); }
    void ZRunCommand(const QString &AItem, QWidget *) override { Calls << AItem; }
    void ZRunReport(qint32 AMessage, const QString &AItem, QWidget *) override
    {
        Calls << QStringLiteral("report %1 %2").arg(AMessage).arg(AItem);
    }
    void Load_Patients() override
    {
        Calls << "Load_Patients";
        ZSetFormGroupLoaded(fgPatients, true);
    }
    void UnLoad_Patients() override
    {
        Calls << "UnLoad_Patients";
        ZSetFormGroupLoaded(fgPatients, false);
    }
    QString ZLocDBText(qint32 ALocDBCD) const override { return QStringLiteral("Регистр %1").arg(ALocDBCD); }
    QString ZServerText() const override { return QStringLiteral("localhost:211"); }

    QStringList Calls;
    QStringList Missing;
};

constexpr qint32 AllReports = (1 << soRep_F7) | (1 << soRep_F35) | (1 << soRep_RT) | (1 << soRep_AB_1)
                              | (1 << soRep_AB_3) | (1 << soRep_AB_5) | (1 << soRep_AB_6) | (1 << soRep_Prep)
                              | (1 << soRep_OW) | (1 << soRep_OLAP) | (1 << soRep_QL_Ext);

class MainForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZLoadedGroups = 0;
        ZIsLoggedIn = true;
        ZSetTerminateProc([this] { ++terminated; });
    }
    void TearDown() override
    {
        ZUserInfo = nullptr;
        ZIsLoggedIn = false;
        ZIsAdminLogin = false;
        ZLoadedGroups = 0;
        ZSetTerminateProc({});
    }
    // The user with the type and rights; the main form takes the rights.
    void LogIn(quint16 uType, qint32 rights, bool admin)
    {
        user.UType = uType;
        user.SetUSysOpt(rights);
        ZUserInfo = &user;
        ZIsAdminLogin = admin;
        form.Load_UserRights();
        form.FormActivate();
    }
    bool Enabled(const char *name) const { return form.Item(QLatin1String(name))->isEnabled(); }
    bool Visible(const char *name) const { return form.Item(QLatin1String(name))->isVisible(); }

    TClientDataSet a, b, c, d;
    TZUserInfo user{&a, "a", &b, "b", &c, "c", &d, "d", nullptr};
    TRecordingGroups groups;
    TfrmMain form{&groups};
    TZRecordingMessageSink sink;
    int terminated = 0;
};

TEST_F(MainForm, RightsDecideWhichItemsAreEnabled)
{
    struct TCase
    {
        const char *User;
        quint16 UType;
        qint32 Rights;
        bool Admin;
        QStringList Enabled;
        QStringList Disabled;
    };
    const QList<TCase> cases = {
        {"administrator", 30, AllReports, true,
         {"NAdmin", "NOptSys", "NPatients", "NRep_F7", "NRep_F35", "NRep_RT", "NRep_AB_1", "NRep_Prep", "NRep_OW",
          "NRep_Olap", "NRep_QL_Ext", "NArea", "NOptUser"},
         {"NRep_AB_2"}},
        {"editing user", 10, (1 << soCanEditRU) | (1 << soRep_F7) | (1 << soRep_OLAP), false,
         {"NPatients", "NRep_F7", "NRep_Olap", "NArea", "NOptUser", "NAbout"},
         {"NAdmin", "NOptSys", "NRep_F35", "NRep_RT", "NRep_AB_1", "NRep_Prep", "NRep_OW", "NRep_QL_Ext"}},
        {"read-only user", 20, (1 << soReadOnly) | (1 << soPatients), false,
         {"NArea", "NOptUser", "NAbout", "NExit"},
         {"NPatients", "NAdmin", "NOptSys", "NRep_F7", "NRep_Olap"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.User);
        LogIn(c.UType, c.Rights, c.Admin);
        for (const QString &name : c.Enabled)
            EXPECT_TRUE(form.Item(name)->isEnabled()) << name.toStdString();
        for (const QString &name : c.Disabled)
            EXPECT_FALSE(form.Item(name)->isEnabled()) << name.toStdString();
    }
}

TEST_F(MainForm, SwitchesAndFixedRulesDecideWhatIsShown)
{
    LogIn(30, AllReports, true);
    for (const char *name :
         {"NRTmp", "NZVocMainQLT", "NZVocF7", "NZVocRefCB", "NData", "NAdmin_Add_Data_To_DList", "NRep_AB_2"})
        EXPECT_FALSE(Visible(name)) << name;
    EXPECT_EQ(Visible("NExpert"), ZIsExpert);
    EXPECT_EQ(Visible("NAdmin_GetUsers"), !ZIsFederalLevel);
    EXPECT_EQ(Visible("NZLab"), ZIsIGX);
    EXPECT_EQ(Visible("NRep_F7_2016"), ZIsF7_2016);
    // Without system data the district registries are not shown.
    EXPECT_FALSE(Visible("NLocDB"));
    EXPECT_EQ(form.windowTitle(), "ВЕЛМОРА 6JD ()");
}

TEST_F(MainForm, AnItemWithoutItsFunctionStaysDisabledWhateverTheRights)
{
    groups.Missing = {"NRep_F7", "NPatients"};
    form.SetFormGroups(&groups);
    LogIn(30, AllReports, true);
    EXPECT_FALSE(Enabled("NRep_F7"));
    EXPECT_FALSE(Enabled("NPatients"));
    EXPECT_TRUE(Enabled("NRep_F35"));
    form.ItemClick("NPatients");
    EXPECT_TRUE(groups.Calls.isEmpty());
}

TEST_F(MainForm, CommandsLoadOrReleaseTheCardGroupFirst)
{
    LogIn(30, AllReports, true);
    form.ItemClick("NSurgDoc");
    form.ItemClick("NObsDoc");
    form.ItemClick("NOptUser");
    form.ItemClick("NAbout");
    EXPECT_EQ(groups.Calls, (QStringList{"Load_Patients", "NSurgDoc", "NObsDoc", "UnLoad_Patients", "NOptUser",
                                         "NAbout"}));
}

TEST_F(MainForm, ReportCommandsReleaseTheCardGroupAndPostTheirMessage)
{
    LogIn(30, AllReports, true);
    form.ItemClick("NPatients");
    form.ItemClick("NRep_F7");
    form.ItemClick("NRep_AB_3_2");
    // Posted: nothing opens before the event loop delivers the messages.
    EXPECT_EQ(groups.Calls, (QStringList{"Load_Patients", "NPatients", "UnLoad_Patients", "UnLoad_Patients"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(groups.Calls.mid(4), (QStringList{"report 1435 NRep_F7", "report 1438 NRep_AB_3_2"}));
    EXPECT_EQ(ZReportTypeOfABItem("NRep_AB_3_2"), 19);
    EXPECT_EQ(ZReportTypeOfABItem("NRep_AB_6_3"), 28);
    EXPECT_EQ(ZReportTypeOfABItem("NRep_F7"), 0);
    // Any other message is not a report.
    form.WndProc(1441, "NRep_F7");
    EXPECT_EQ(groups.Calls.size(), 6);
}

TEST_F(MainForm, ClosingSavesTheRecentPatientsOnlyWhenTheCardGroupIsLoaded)
{
    LogIn(10, AllReports, false);
    form.close();
    EXPECT_TRUE(groups.Calls.isEmpty());
    form.ItemClick("NPatients");
    groups.Calls.clear();
    form.close();
    EXPECT_EQ(groups.Calls, QStringList{"UnLoad_Patients"});
    EXPECT_FALSE(ZIsFormGroupLoaded(fgPatients));
}

TEST_F(MainForm, AltWithACyrillicLetterOpensItsMenuAndALatinOneDoesNot)
{
    LogIn(30, AllReports, true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(form.menuBar()->activeAction(), nullptr);
    QKeyEvent cyrillic(QEvent::KeyPress, 0x041E, Qt::AltModifier, QStringLiteral("О"));
    QCoreApplication::sendEvent(&form, &cyrillic);
    EXPECT_EQ(form.menuBar()->activeAction(), form.Item("NReports"));
}

TEST_F(MainForm, FormGroupScopeClearsItsBitAlsoWhenTheFunctionRaises)
{
    try {
        TZFormGroupScope scope(fgRep);
        EXPECT_TRUE(ZIsFormGroupLoaded(fgRep));
        throw std::runtime_error("dialog failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(ZLoadedGroups, 0);
    ZSetFormGroupLoaded(16, true);
    EXPECT_EQ(ZLoadedGroups, 0);
}

} // namespace
