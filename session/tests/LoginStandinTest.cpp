// The login dialog and the command-line login against a real stand-in
// server process.
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "foundation/ZDialogs.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/TSocketConnection.h"
#include "session/PW_EXT.h"
#include "session/T_dmCON.h"
#include "session/ZLoad_Path.h"
#include "session/ZRunParams.h"
#include "testing/StandinProcess.h"
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LoginStandin : public ::testing::Test
{
protected:
    // Points APPDATA and the install-info variable into the temporary directory, so settings and
    // the user ini never touch the real profile. Writes a setup.ini whose file version matches the
    // client, and clears the command line.
    void SetUp() override
    {
        qputenv("APPDATA", dir.path().toUtf8());
        qputenv("VELMORA_INSTALL_INFO", dir.filePath("setup.ini").toUtf8());
        VelmoraVerInfo().Load(6, TZVerTp::vtJD);
        QSettings setup(dir.filePath("setup.ini"), QSettings::IniFormat);
        setup.setValue("CurrentVersion/FileVersion", VelmoraVerInfo().ClientFileVersion());
        setup.setValue("CurrentVersion/ProductVersion", "6.0");
        RunParams().SetCommandLine({});
    }
    void TearDown() override
    {
        // Disconnects first, while the server process is still alive, then restores the
        // environment and the command line for the next test.
        ZDisconnectServer(session);
        qunsetenv("APPDATA");
        qunsetenv("VELMORA_INSTALL_INFO");
        RunParams().SetCommandLine({});
    }

    QTemporaryDir dir;
    // The server process is started in the temporary directory. Its output is read later to look
    // for leaked secrets.
    TStandinProcess standin{dir.path()};
    TZSession session;
    // The connection module works on the session declared just above, so the members must stay in
    // this order.
    T_dmCON dmCON{session};
    TZRecordingMessageSink sink;
};

// The first attempt uses a wrong password. Exactly one box must appear, the dialog must stay open,
// and the password edit must be cleared. The second attempt must close the dialog with mrOk and
// fill the session from the server's answer.
TEST_F(LoginStandin, DialogLogsInWithTypedHostUserAndPassword)
{
    TfrmPW form(dmCON);
    form.Load();
    form.show();
    QTest::keyClicks(form.Edit_HostName, standin.Host());
    QTest::keyClicks(form.Edit_UserName, "IVANOV");
    QTest::keyClicks(form.Edit_Password, "wrong");
    // Clicking Ok logs in synchronously, so the sink can be checked right after the click.
    QTest::mouseClick(form.BitBtn_Ok, Qt::LeftButton);
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).Text, QStringLiteral("Введено неверное имя пользователя или пароль!"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Edit_Password->text().isEmpty());

    QTest::keyClicks(form.Edit_Password, "ivanov-2026");
    QTest::mouseClick(form.BitBtn_Ok, Qt::LeftButton);
    EXPECT_EQ(form.result(), int(mrOk));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(session.WorkUserCD, 2);
    EXPECT_FALSE(session.IsAdminLogin);
    EXPECT_TRUE(session.IsDataEncryption);
    ASSERT_NE(session.AppServer, nullptr);
    EXPECT_EQ(dmCON.SocketConnection().Port(), standin.Port());

    // The session is usable: a fresh prefix for the next secret.
    QVariantList none;
    // A non-empty prefix from GetKeyPrefix shows the server still accepts calls on this session.
    EXPECT_FALSE(session.AppServer->Call(ZDisp::GetKeyPrefix, none).toByteArray().isEmpty());

    // Host and user name are written back to the user ini after a dialog login.
    QSettings ini(VelmoraVerInfo().FullVelmoraUserIniName(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Connection/HostName").toString(), standin.Host());
    EXPECT_EQ(ini.value("Connection/UserName").toString(), "IVANOV");

    // Neither the password nor the session key shows anywhere.
    const QByteArray output = standin.Output();
    // Neither the typed password nor the session cipher key may appear in the server's output or
    // in any box text.
    for (const QByteArray &secret : {QByteArray("ivanov-2026"), session.Cipher.KeyAsStr().toUtf8()}) {
        EXPECT_FALSE(output.contains(secret));
        for (const TZMessageRequest &box : sink.Shown())
            EXPECT_FALSE(box.Text.toUtf8().contains(secret));
    }
    QFile iniFile(VelmoraVerInfo().FullVelmoraUserIniName());
    ASSERT_TRUE(iniFile.open(QIODevice::ReadOnly));
    // The password is never saved in the user ini.
    EXPECT_FALSE(iniFile.readAll().contains("ivanov-2026"));
}

TEST_F(LoginStandin, CommandLineLogsInWithoutTheDialog)
{
    // The -h, -l and -p options take the place of the dialog. ZCheckData logs in without showing
    // the form and writes no user ini.
    RunParams().SetCommandLine({"-h", standin.Host(), "-l", "ADMIN", "-p", "velmora-admin"});
    RunParams().Load_Params();
    TfrmPW form(dmCON);
    form.Load_Params();
    ASSERT_TRUE(form.ZCheckData());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(session.WorkUserCD, 1);
    EXPECT_TRUE(session.IsAdminLogin);
    EXPECT_FALSE(session.IsDataEncryption);
    EXPECT_TRUE(sink.Shown().isEmpty());
    EXPECT_FALSE(QFile::exists(VelmoraVerInfo().FullVelmoraUserIniName()));
}

// A second client logs in as the same user. Answering yes to the single question restarts the
// user. At its next poll, the first session's connection module raises the terminating error.
TEST_F(LoginStandin, RestartOfAUserAlreadyLoggedIn)
{
    TfrmPW first(dmCON);
    first.Edit_HostName->setText(standin.Host());
    first.Edit_UserName->setText("IVANOV");
    first.Edit_Password->setText("ivanov-2026");
    ASSERT_TRUE(first.ZLogin());
    IAppServer *firstServer = session.AppServer;

    // A second client on this computer: its own connection module and session.
    TZSession otherSession;
    T_dmCON otherCON{otherSession};
    TfrmPW second(otherCON);
    second.Edit_HostName->setText(standin.Host());
    second.Edit_UserName->setText("IVANOV");
    second.Edit_Password->setText("ivanov-2026");
    // The sink answers the next box with IDYES.
    sink.Script({IDYES});
    EXPECT_TRUE(second.ZLogin());
    EXPECT_EQ(sink.Shown().size(), 1);

    // The first session hears that it was restarted at its next poll.
    try {
        dmCON.ZPollServerState(*firstServer);
        ADD_FAILURE();
    } catch (const EZRuntimeError_VmSrTerminate &) {}
    // Only the second session is disconnected here. The first one is closed by TearDown.
    second.ZDoDisconnection();
}

} // namespace
