// The About box's version lines and the names of operating systems.
#include "session/About.h"
#include "foundation/ZDialogs.h"
#include "foundation/ZVerCompare.h"
#include "foundation/ZWinUtils.h"
#include "platform/remote/IAppServer.h"
#include "session/T_dmCON.h"
#include "session/ZLoad_Path.h"
#include "session/ZVelmoraVerInfo.h"
#include "session/uWinVersion.h"
#include "testing/StandinSession.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Fake server for the About box. Call checks that only dispatch id 335 arrives, writes Reply into
// the caller's argument list and returns an empty variant, so the box reads everything from args.
// GetRecords is never expected to supply data.
class TServerInfoServer : public IAppServer
{
public:
    // Index 0 is the server's file version and index 1 its product version. The cases overwrite
    // index 3 (product code), 4 (service pack text), 5 (build number), 6 (major version shifted
    // left 16 bits, ORed with minor) and 7 (a name that replaces the product name when non-empty).
    QVariantList Reply{"6.4.1.1", "6.4", 0, 15, "Service Pack 1", 7601, 0, ""};

    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        EXPECT_EQ(dispId, 335);
        args = Reply;
        return QVariant();
    }
    QByteArray GetRecords(const QString &, qint32, bool) override { return {}; }
};

class AboutBox : public ::testing::Test
{
protected:
    // VersionLines calls this again for each case, so the database version and all five upgrade
    // levels start from the same state every time.
    void SetUp() override
    {
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
        session.AppServer = &server;
        session.DBVer.LoadFromString("6.4.1.1");
        SetLevels(0, 0, 0, 0, 0);
    }
    // A level of zero adds no line. Each non-zero level adds one "обновлена до версии" line, in
    // the order ref, vmrn, igx, doc, add1.
    void SetLevels(qint32 ref, qint32 vmrn, qint32 igx, qint32 doc, qint32 add1)
    {
        session.DBLevel_ZRef = ref;
        session.DBLevel_ZVmRn = vmrn;
        session.DBLevel_ZIgx = igx;
        session.DBLevel_ZDoc = doc;
        session.DBLevel_ZAdd1 = add1;
    }
    // The expected head of VerInfoLines is the client block, one empty separator line, then the
    // server block built from Reply[1] and Reply[0]. Each case appends its own tail.
    static QStringList ClientLines()
    {
        // Client versions are read from the running executable, so the expectation follows
        // whatever build runs the test.
        const TZExeVersionInfo version = ZGetExeVersionInfo().Value();
        return {QStringLiteral("Velmora6JD"),
                QStringLiteral("версия продукта: ") + version.ProductVersion,
                QStringLiteral("версия файла: ") + version.FileVersion,
                QStringLiteral("ОС клиента: ") + TOSInfo::ProductName() + QStringLiteral(" (") + TOSInfo::BuildNumber()
                    + QStringLiteral(")"),
                QString(),
                QStringLiteral("VmSr6JD"),
                QStringLiteral("версия продукта: 6.4"),
                QStringLiteral("версия файла: 6.4.1.1")};
    }

    TZSession session;
    TServerInfoServer server;
    // Records any message the box shows; VersionLines expects none.
    TZRecordingMessageSink sink;
};

TEST_F(AboutBox, VersionLines)
{
    struct Case
    {
        const char *name;
        std::function<void(TServerInfoServer &)> setup;
        QStringList tail; // the lines after the server's versions
    };
    // Each case names itself, mutates the fake server or the session before the box is built, and
    // lists the lines expected after the server's versions.
    const QList<Case> cases = {
        {"the server's product code",
         [](TServerInfoServer &) {},
         {QStringLiteral("версия базы данных: 6.4.1.1"),
          QStringLiteral("ОС сервера: Windows 7 (сборка 7601, Service Pack 1)")}},
        {"every upgrade level in order",
         [this](TServerInfoServer &) { SetLevels(1, 2, 3, 4, 5); },
         {QStringLiteral("версия базы данных: 6.4.1.1"), QStringLiteral("база данных обновлена до версии: zref-1"),
          QStringLiteral("база данных обновлена до версии: zvmrn-2"),
          QStringLiteral("база данных обновлена до версии: zigx-3"),
          QStringLiteral("база данных обновлена до версии: zdoc-4"),
          QStringLiteral("база данных обновлена до версии: zadd1-5"),
          QStringLiteral("ОС сервера: Windows 7 (сборка 7601, Service Pack 1)")}},
        {"only the document level",
         [this](TServerInfoServer &) { SetLevels(0, 0, 0, 3, 0); },
         {QStringLiteral("версия базы данных: 6.4.1.1"), QStringLiteral("база данных обновлена до версии: zdoc-3"),
          QStringLiteral("ОС сервера: Windows 7 (сборка 7601, Service Pack 1)")}},
        {"database version never loaded",
         [this](TServerInfoServer &) { session.DBVer.Clear(); },
         {QStringLiteral("версия базы данных: значение не задано"),
          QStringLiteral("ОС сервера: Windows 7 (сборка 7601, Service Pack 1)")}},
        {"a later Windows, no service pack",
         [](TServerInfoServer &s) {
             s.Reply[3] = 14;
             s.Reply[4] = QString();
             s.Reply[5] = 19045;
             // (10 << 16) | 0 is 655360. With code 14 the name is built from this packed value as
             // "Windows Version 10.0". The empty service pack leaves only the build inside the
             // brackets.
             s.Reply[6] = (10 << 16) | 0;
         },
         {QStringLiteral("версия базы данных: 6.4.1.1"),
          QStringLiteral("ОС сервера: Windows Version 10.0 (сборка 19045)")}},
        {"the server's own name of its system",
         [](TServerInfoServer &s) {
             s.Reply[3] = 14;
             s.Reply[4] = QString();
             // A non-empty name at index 7 is shown as it stands. Build 7601 is kept and the empty
             // service pack is omitted.
             s.Reply[7] = QStringLiteral("Debian GNU/Linux 12");
         },
         {QStringLiteral("версия базы данных: 6.4.1.1"),
          QStringLiteral("ОС сервера: Debian GNU/Linux 12 (сборка 7601)")}},
        {"an unknown product code still fills the box",
         [](TServerInfoServer &s) { s.Reply[3] = 10; },
         {QStringLiteral("версия базы данных: 6.4.1.1"), QStringLiteral("ОС сервера:  (сборка 7601, Service Pack 1)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases mutate Reply and the session, so both are reset here. The default Reply is
        // copied from a fresh fake.
        SetUp();
        TServerInfoServer fresh;
        server.Reply = fresh.Reply;
        c.setup(server);
        TfrmAbout box(session);
        EXPECT_EQ(box.VerInfoLines(), ClientLines() + c.tail);
    }
    // Checked once after all cases, so no case, not even the unknown product code, may show a
    // message.
    EXPECT_TRUE(sink.Shown().isEmpty());
}

TEST_F(AboutBox, TitleLabelAndLayout)
{
    TfrmAbout plain(session);
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("О ПРОГРАММЕ \"ВЕЛМОРА\""));
    EXPECT_EQ(plain.ProductName->text(), QStringLiteral("Велмора 6JD"));
    EXPECT_FALSE(plain.Panel_Memos->isVisibleTo(&plain));
    EXPECT_FALSE(plain.SpeedButton_NextVer->isVisibleTo(&plain));
    // The plain box keeps width 574 and loses the memo panel's height less 32 from 496. For
    // example, a 200-pixel panel gives 496 - 168 = 328.
    EXPECT_EQ(plain.size(), QSize(574, 496 - (plain.Panel_Memos->height() - 32)));
    // A true third argument marks the expert build and appends "(эксперт)" to the product label.
    TfrmAbout expert(session, nullptr, true);
    EXPECT_EQ(expert.ProductName->text(), QStringLiteral("Велмора 6JD (эксперт)"));
}

TEST_F(AboutBox, SystemInformationLinesAreFilled)
{
    const QStringList lines = TfrmAbout::SystemInfoLines();
    const QStringList labels = {QStringLiteral("Система: "), QStringLiteral("Ядро: "), QStringLiteral("Экран: "),
                                QStringLiteral("Память: ")};
    ASSERT_EQ(lines.size(), labels.size());
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(labels.at(i).toStdString());
        EXPECT_TRUE(lines.at(i).startsWith(labels.at(i)));
        // Each value must be more than two characters long after its label, so a label with an
        // empty or near-empty value fails.
        EXPECT_GT(lines.at(i).size(), labels.at(i).size() + 2);
    }
    EXPECT_TRUE(lines.at(1).contains(QSysInfo::kernelVersion()));
    // The box's memo shows the same lines joined by newlines. Only the first three are compared
    // whole.
    TfrmAbout box(session);
    // The free memory moves between the two reads.
    EXPECT_TRUE(box.Memo_SysInfo->toPlainText().startsWith(lines.mid(0, 3).join('\n') + QStringLiteral("\nПамять: ")));
}

TEST(OSInfo, ProductNamesAndPlatforms)
{
    // Each entry is (product code, major, minor, expected name). Major and minor only matter for
    // osWinLater, which formats "Windows Version major.minor". An unknown NT code gives an empty
    // name, not an error.
    const QList<std::tuple<qint32, qint32, qint32, QString>> names = {
        {osUnknownWinNT, 0, 0, ""},
        {osWinXP, 0, 0, "Windows XP"},
        {osWinSvr2003, 0, 0, "Windows Server 2003"},
        {osWin7, 0, 0, "Windows 7"},
        {osWinSvr2008R2, 0, 0, "Windows Server 2008 R2"},
        {osWinLater, 10, 0, "Windows Version 10.0"},
        {osWinLater, 6, 3, "Windows Version 6.3"},
    };
    for (const auto &[code, major, minor, name] : names)
        EXPECT_EQ(TOSInfo::ProductName(code, major, minor), name) << code;
    // These raw codes fall outside the recognised set. Each must throw ESysInfo with the fixed
    // message, and ADD_FAILURE only runs if no exception was thrown.
    for (qint32 bad : {10, 17, -1})
        try {
            TOSInfo::ProductName(bad, 0, 0);
            ADD_FAILURE() << bad;
        } catch (const ESysInfo &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unrecognised operating system product"));
        }

    // Raw platform ids 2, 1 and 0 map to NT, 9x and Win32s; 3 is rejected.
    EXPECT_EQ(TOSInfo::Platform(2), ospWinNT);
    EXPECT_EQ(TOSInfo::Platform(1), ospWin9x);
    EXPECT_EQ(TOSInfo::Platform(0), ospWin32s);
    EXPECT_THROW(TOSInfo::Platform(3), ESysInfo);
}

// The stand-in server answers with its own system's name.
class AboutStandin : public StandinSession
{};

TEST_F(AboutStandin, ServerLineNamesTheServersSystem)
{
    LogIn("IVANOV", "ivanov-2026");
    TfrmAbout box(Session());
    const QStringList lines = box.VerInfoLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("версия файла: 6.4.1.1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("версия базы данных: 6.4.1.1")));
    // The server OS line must be the last line, so this checks both its position and its text.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("ОС сервера: ") + QSysInfo::prettyProductName()));
}

} // namespace
