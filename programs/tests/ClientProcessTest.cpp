// The client program as a process against the stand-in server: logged in
// from the command line with the password in the environment it loads and
// shows its main form, and ends with 0 when a signal asks it to close; a wrong password
// ends it with the login's message and a non-zero code, a command line that
// does not parse with 2.
#include "testing/StandinProcess.h"
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class ClientProcess : public ::testing::Test
{
protected:
    void SetUp() override { standin = std::make_unique<TStandinProcess>(dir.path()); }

    void Start(const QStringList &args, const QString &password)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELMORA_UNATTENDED", "1");
        env.insert("APPDATA", dir.path());
        env.insert("VELMORA_INSTALL_INFO", dir.filePath("setup.ini"));
        env.insert("VELMORA_PASSWORD", password);
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QStringLiteral(VELMORA_PATH), args);
        ASSERT_TRUE(client.waitForStarted(30000));
    }
    QStringList LoginArgs() const { return {"-h", standin->Host(), "-l", "ADMIN"}; }

    // Waits until the error output holds the text; false when the program
    // ended or the time ran out first.
    bool WaitForOutput(const QString &text)
    {
        const QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            output += QString::fromUtf8(client.readAll());
            if (output.contains(text))
                return true;
            if (client.state() == QProcess::NotRunning)
                return false;
            client.waitForReadyRead(500);
        }
        return false;
    }
    void WaitForEnd()
    {
        ASSERT_TRUE(client.waitForFinished(120000));
        output += QString::fromUtf8(client.readAll());
    }

    QTemporaryDir dir;
    std::unique_ptr<TStandinProcess> standin;
    QProcess client;
    QString output;
};

// A desktop logout sends SIGHUP or SIGTERM, a console Ctrl+C SIGINT.
TEST_F(ClientProcess, LogsInShowsTheMainFormAndEndsWithZeroWhenAskedToClose)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        output.clear();
        ASSERT_NO_FATAL_FAILURE(Start(LoginArgs(), "velmora-admin"));
        ASSERT_TRUE(WaitForOutput("главная форма показана, пользователь ADMIN")) << output.toStdString();
        ::kill(pid_t(client.processId()), signal);
        ASSERT_NO_FATAL_FAILURE(WaitForEnd());
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(client.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains("СООБЩЕНИЕ")) << output.toStdString();
    }
}

TEST_F(ClientProcess, WrongPasswordEndsWithTheLoginMessageAndNonZeroCode)
{
    ASSERT_NO_FATAL_FAILURE(Start(LoginArgs(), "not-the-password"));
    ASSERT_NO_FATAL_FAILURE(WaitForEnd());
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_NE(client.exitCode(), 0);
    EXPECT_TRUE(output.contains("Введено неверное имя пользователя или пароль!")) << output.toStdString();
    EXPECT_FALSE(output.contains("главная форма показана"));
}

TEST_F(ClientProcess, CommandLineThatDoesNotParseEndsWithTwo)
{
    ASSERT_NO_FATAL_FAILURE(Start({"value"}, QString()));
    ASSERT_NO_FATAL_FAILURE(WaitForEnd());
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(client.exitCode(), 2) << output.toStdString();
    EXPECT_TRUE(output.contains("Ошибка в процедуре TZConsoleParams.Prepare")) << output.toStdString();
}

} // namespace
