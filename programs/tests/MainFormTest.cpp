// The main form over a stand-in for the program's form groups: which items
// a user's rights and the build's switches enable and show, how commands
// load or release the card group, how report commands reach the posted
// message handler, and the close step.
#include "foundation/ZDialogs.h"
#include "foundation/ZWinUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "session/Main.h"
#include "session/TZSession.h"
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

using M = TZMenuItem;

// Every function exists; the calls are recorded in order.
class TRecordingGroups : public IZFormGroups
{
public:
    explicit TRecordingGroups(TZSession &ASession) : FSession(ASession) {}
    // Every item counts as present unless a test puts it in Missing, which is how a function is
    // taken away before the form is handed these groups and the user logs in.
    bool ZHasCommand(TZMenuItem AItem) const override { return !Missing.contains(AItem); }
    // Only the item's name is recorded, so Calls shows where each command falls between the
    // Load_Patients and UnLoad_Patients entries.
    void ZRunCommand(TZMenuItem AItem, QWidget *) override { Calls << ZMenuItemName(AItem); }
    void Load_Patients() override
    {
        Calls << "Load_Patients";
        // The recorder sets the session's fgPatients bit itself, because the form reads that bit
        // to decide whether a later command or the close step has a card group to release.
        ZSetFormGroupLoaded(FSession, fgPatients, true);
    }
    TZResult UnLoad_Patients() override
    {
        Calls << "UnLoad_Patients";
        ZSetFormGroupLoaded(FSession, fgPatients, false);
        // Release is whatever the test put there; the refusal set in the last message test is what
        // the form must show as a message box.
        return Release;
    }
    QString ZLocDBText(qint32 ALocDBCD) const override { return QStringLiteral("Регистр %1").arg(ALocDBCD); }
    QString ZServerText() const override { return QStringLiteral("localhost:211"); }

    // What releasing the card group comes to.
    TZResult Release;

    QStringList Calls;
    QList<TZMenuItem> Missing;

private:
    TZSession &FSession;
};

// A mask with one bit per report right, each soRep_ value used as a bit position; the edit,
// read-only and patients rights are not in it.
constexpr qint32 AllReports = (1 << soRep_F7) | (1 << soRep_F35) | (1 << soRep_RT) | (1 << soRep_AB_1)
                              | (1 << soRep_AB_3) | (1 << soRep_AB_5) | (1 << soRep_AB_6) | (1 << soRep_Prep)
                              | (1 << soRep_OW) | (1 << soRep_OLAP) | (1 << soRep_QL_Ext);

class MainForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.IsLoggedIn = true;
        // Terminating only bumps a counter, and TearDown clears the procedure so that nothing
        // keeps a lambda holding this fixture after it is destroyed.
        ZSetTerminateProc([this] { ++terminated; });
    }
    void TearDown() override { ZSetTerminateProc({}); }
    // The user with the type and rights; the main form takes the rights.
    void LogIn(quint16 uType, qint32 rights, bool admin)
    {
        user.UType = uType;
        user.SetUSysOpt(rights);
        session.UserInfo = &user;
        session.IsAdminLogin = admin;
        // The rights are read only after the session points at the user and the admin flag is set;
        // calling LogIn again on the same form replays both steps, which the rights table relies
        // on for each case.
        form.Load_UserRights();
        form.FormActivate();
    }
    bool Enabled(TZMenuItem item) const { return form.Item(item)->isEnabled(); }
    bool Visible(TZMenuItem item) const { return form.Item(item)->isVisible(); }

    TClientDataSet a, b, c, d;
    // Members are built in declaration order, so the four datasets must come before the user,
    // which takes their addresses, and the session before the groups and the form, which hold
    // references to it.
    TZUserInfo user{&a, "a", &b, "b", &c, "c", &d, "d", nullptr};
    TZSession session;
    TRecordingGroups groups{session};
    TfrmMain form{session, &groups};
    // Message boxes are recorded here instead of being shown, and the tests read them back through
    // Shown().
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
        QList<TZMenuItem> Enabled;
        QList<TZMenuItem> Disabled;
    };
    const QList<TCase> cases = {
        {"administrator",
         30,
         AllReports,
         true,
         {M::NAdmin, M::NOptSys, M::NPatients, M::NRep_F7, M::NRep_F35, M::NRep_RT, M::NRep_AB_1, M::NRep_Prep,
          M::NRep_OW, M::NRep_Olap, M::NRep_QL_Ext, M::NArea, M::NOptUser},
         {M::NRep_AB_2}},
        {"editing user",
         10,
         (1 << soCanEditRU) | (1 << soRep_F7) | (1 << soRep_OLAP),
         false,
         {M::NPatients, M::NRep_F7, M::NRep_Olap, M::NArea, M::NOptUser, M::NAbout},
         {M::NAdmin, M::NOptSys, M::NRep_F35, M::NRep_RT, M::NRep_AB_1, M::NRep_Prep, M::NRep_OW, M::NRep_QL_Ext}},
        {"read-only user",
         20,
         (1 << soReadOnly) | (1 << soPatients),
         false,
         {M::NArea, M::NOptUser, M::NAbout, M::NExit},
         {M::NPatients, M::NAdmin, M::NOptSys, M::NRep_F7, M::NRep_Olap}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.User);
        // All cases share one form, so a case's Disabled list also proves that rights from the
        // previous login do not linger.
        LogIn(c.UType, c.Rights, c.Admin);
        for (const TZMenuItem item : c.Enabled)
            EXPECT_TRUE(Enabled(item)) << ZMenuItemName(item).toStdString();
        for (const TZMenuItem item : c.Disabled)
            EXPECT_FALSE(Enabled(item)) << ZMenuItemName(item).toStdString();
    }
}

TEST_F(MainForm, SwitchesAndFixedRulesDecideWhatIsShown)
{
    LogIn(30, AllReports, true);
    for (const TZMenuItem item :
         {M::NRTmp, M::NZVocMainQLT, M::NZVocF7, M::NZVocRefCB, M::NData, M::NAdmin_Add_Data_To_DList, M::NRep_AB_2})
        EXPECT_FALSE(Visible(item)) << ZMenuItemName(item).toStdString();
    // These items are compared with the build's switches rather than fixed values, so the test
    // holds for every build.
    EXPECT_EQ(Visible(M::NExpert), ZIsExpert);
    EXPECT_EQ(Visible(M::NAdmin_GetUsers), !ZIsFederalLevel);
    EXPECT_EQ(Visible(M::NZLab), ZIsIGX);
    EXPECT_EQ(Visible(M::NRep_F7_2016), ZIsF7_2016);
    // Without system data the district registries are not shown.
    EXPECT_FALSE(Visible(M::NLocDB));
    EXPECT_EQ(form.windowTitle(), "ВЕЛМОРА 6JD ()");
}

TEST_F(MainForm, AnItemWithoutItsFunctionStaysDisabledWhateverTheRights)
{
    groups.Missing = {M::NRep_F7, M::NPatients};
    form.SetFormGroups(&groups);
    LogIn(30, AllReports, true);
    EXPECT_FALSE(Enabled(M::NRep_F7));
    EXPECT_FALSE(Enabled(M::NPatients));
    EXPECT_TRUE(Enabled(M::NRep_F35));
    // A click on an item without its function records nothing, not even the card group's load.
    form.ItemClick(M::NPatients);
    EXPECT_TRUE(groups.Calls.isEmpty());
}

TEST_F(MainForm, CommandsLoadOrReleaseTheCardGroupFirst)
{
    LogIn(30, AllReports, true);
    // NSurgDoc first loads the card group, and NObsDoc finds it already loaded. NOptUser releases
    // the group before it runs, and NAbout then has nothing to release.
    form.ItemClick(M::NSurgDoc);
    form.ItemClick(M::NObsDoc);
    form.ItemClick(M::NOptUser);
    form.ItemClick(M::NAbout);
    EXPECT_EQ(groups.Calls,
              (QStringList{"Load_Patients", "NSurgDoc", "NObsDoc", "UnLoad_Patients", "NOptUser", "NAbout"}));
}

TEST_F(MainForm, ReportCommandsReleaseTheCardGroupAndOpenOnceTheClickIsOver)
{
    LogIn(30, AllReports, true);
    form.ItemClick(M::NPatients);
    form.ItemClick(M::NRep_F7);
    form.ItemClick(M::NRep_AB_3_2);
    // Posted: nothing opens before the event loop runs again.
    EXPECT_EQ(groups.Calls, (QStringList{"Load_Patients", "NPatients", "UnLoad_Patients", "UnLoad_Patients"}));
    QCoreApplication::processEvents();
    // mid(4) skips the four calls made during the clicks; the report commands follow in click
    // order.
    EXPECT_EQ(groups.Calls.mid(4), (QStringList{"NRep_F7", "NRep_AB_3_2"}));
    EXPECT_EQ(ZMenuItemInfo(M::NRep_AB_3_2).ABType, rtAB_3_2);
    EXPECT_EQ(ZMenuItemInfo(M::NRep_AB_6_3).ABType, rtAB_6_3);
    // Only the AB sub-reports carry their rt type, and other reports carry 0.
    EXPECT_EQ(ZMenuItemInfo(M::NRep_F7).ABType, 0);
}

TEST_F(MainForm, ClosingSavesTheRecentPatientsOnlyWhenTheCardGroupIsLoaded)
{
    LogIn(10, AllReports, false);
    form.close();
    EXPECT_TRUE(groups.Calls.isEmpty());
    form.ItemClick(M::NPatients);
    groups.Calls.clear();
    form.close();
    EXPECT_EQ(groups.Calls, QStringList{"UnLoad_Patients"});
    // The bit is cleared by the recorder's UnLoad_Patients, which the close step called once
    // because NPatients had loaded the group.
    EXPECT_FALSE(ZIsFormGroupLoaded(session, fgPatients));
}

TEST_F(MainForm, ARefusedSaveOfTheRecentPatientsIsShownWhereTheCardGroupIsReleased)
{
    LogIn(30, AllReports, true);
    groups.Release = TZResult::Refused(QStringLiteral("База данных недоступна"), TZNote::nkInfo);
    for (const M item : {M::NOptUser, M::NRep_F7}) {
        form.ItemClick(M::NPatients);
        form.ItemClick(item);
    }
    form.ItemClick(M::NPatients);
    form.close();
    // There are three refusals: one release before NOptUser, one before NRep_F7, and one at close.
    ASSERT_EQ(sink.Shown().size(), 3);
    for (const TZMessageRequest &box : sink.Shown()) {
        EXPECT_EQ(box.Text, QStringLiteral("База данных недоступна"));
        EXPECT_EQ(box.DlgType, mtInformation);
    }
}

TEST_F(MainForm, AltWithACyrillicLetterOpensItsMenuAndALatinOneDoesNot)
{
    LogIn(30, AllReports, true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(form.menuBar()->activeAction(), nullptr);
    QKeyEvent cyrillic(QEvent::KeyPress, 0x041E, Qt::AltModifier, QStringLiteral("О"));
    // The key press is sent straight to the form, carrying the letter as its text; the Reports
    // menu must become the active action.
    QCoreApplication::sendEvent(&form, &cyrillic);
    EXPECT_EQ(form.menuBar()->activeAction(), form.Item(M::NReports));
}

TEST_F(MainForm, FormGroupScopeClearsItsBitAlsoWhenTheFunctionRaises)
{
    try {
        TZFormGroupScope scope(session, fgRep);
        // The scope sets the group's bit on construction, and its destructor clears it during
        // unwinding.
        EXPECT_TRUE(ZIsFormGroupLoaded(session, fgRep));
        throw std::runtime_error("dialog failed");
    } catch (const std::runtime_error &) {}
    EXPECT_EQ(session.LoadedGroups, 0);
    // Setting group 16 leaves LoadedGroups at 0.
    ZSetFormGroupLoaded(session, 16, true);
    EXPECT_EQ(session.LoadedGroups, 0);
}

} // namespace
