// The server as a real program: created, started on a free port, called
// through the client connection and stopped.
#include "platform/remote/FrameCodec.h"
#include "platform/remote/TSocketConnection.h"
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TStandinProcess
{
public:
    explicit TStandinProcess(const QString &dbFile)
    {
        FProcess.start(QStringLiteral(VMSR_STANDIN_PATH),
                       {"--db", dbFile, "--listen", "127.0.0.1", "--port", "0"});
        EXPECT_TRUE(FProcess.waitForStarted(10000));
        while (!FProcess.canReadLine() && FProcess.state() == QProcess::Running)
            FProcess.waitForReadyRead(10000);
        const QByteArray line = FProcess.readLine().trimmed();
        EXPECT_TRUE(line.startsWith("LISTENING ")) << line.constData();
        FPort = quint16(line.mid(10).toUInt());
    }
    ~TStandinProcess()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000)) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    quint16 Port() const { return FPort; }
    QProcess &Process() { return FProcess; }

private:
    QProcess FProcess;
    quint16 FPort = 0;
};

int RunInit(const QString &dbFile)
{
    QProcess init;
    init.start(QStringLiteral(VMSR_STANDIN_PATH), {"--db", dbFile, "--init"});
    init.waitForFinished(30000);
    return init.exitStatus() == QProcess::NormalExit ? init.exitCode() : -1;
}

} // namespace

TEST(StandinProcess, ServesCallsOverTheSocketConnection)
{
    QTemporaryDir dir;
    const QString dbFile = dir.filePath(QStringLiteral("registry.sqlite"));
    ASSERT_EQ(RunInit(dbFile), 0);
    EXPECT_NE(RunInit(dbFile), 0); // never overwrites a registry

    TStandinProcess standin(dbFile);
    ASSERT_NE(standin.Port(), 0);
    TSocketConnection conn;
    conn.SetHost(QStringLiteral("127.0.0.1"));
    conn.SetPort(standin.Port());
    conn.SetConnectTimeout(5000);
    conn.SetCallTimeout(10000);
    conn.Open();
    ASSERT_TRUE(conn.Connected());

    QVariantList now{QVariant()};
    conn.AppServer()->Call(313, now);
    const QDateTime serverTime = QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                                     .addMSecs(qint64(now[0].toDouble() * 86400000.0));
    EXPECT_LT(qAbs(serverTime.secsTo(QDateTime::currentDateTime())), 60);

    QVariantList state;
    try {
        conn.AppServer()->Call(330, state);
        ADD_FAILURE() << "a session check passed without a login";
    } catch (const EAppServerError &e) {
        EXPECT_EQ(e.Status(), TZReplyStatus::NotLoggedIn);
    }
    try {
        conn.AppServer()->GetRecords(QStringLiteral("Provider_SysInfo"), -1, false);
        ADD_FAILURE() << "a provider was read without a login";
    } catch (const EAppServerError &e) {
        EXPECT_EQ(e.Status(), TZReplyStatus::NotLoggedIn);
    }
    conn.Close();

    // A server that goes away between calls gives a clear error on the next one.
    conn.Open();
    standin.Process().kill();
    standin.Process().waitForFinished(10000);
    EXPECT_THROW(conn.AppServer()->Call(313, now), ESocketError);
    EXPECT_FALSE(conn.Connected());
}
