// The server as a real program: created, started on a free port, called
// through the client connection and stopped.
#include "platform/remote/FrameCodec.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/TSocketConnection.h"
#include "testing/StandinProcess.h"
#include <QDateTime>
#include <QTemporaryDir>

TEST(StandinProcess, ServesCallsOverTheSocketConnection)
{
    QTemporaryDir dir;
    TStandinProcess standin(dir.path());
    EXPECT_NE(TStandinProcess::RunInit(standin.DbFile()), 0); // never overwrites a registry
    ASSERT_NE(standin.Port(), 0);
    TSocketConnection conn;
    conn.SetHost(QStringLiteral("127.0.0.1"));
    conn.SetPort(standin.Port());
    conn.SetConnectTimeout(5000);
    conn.SetCallTimeout(10000);
    conn.Open();
    ASSERT_TRUE(conn.Connected());

    QVariantList now{QVariant()};
    conn.AppServer()->Call(ZDisp::GetServerNow, now);
    const QDateTime serverTime = QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                                     .addMSecs(qint64(ZDispOut(ZDisp::GetServerNow, now, "DateTime").toDouble() * 86400000.0));
    EXPECT_LT(qAbs(serverTime.secsTo(QDateTime::currentDateTime())), 60);

    QVariantList state;
    try {
        conn.AppServer()->Call(ZDisp::CheckClientState, state);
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
    EXPECT_THROW(conn.AppServer()->Call(ZDisp::GetServerNow, now), ESocketError);
    EXPECT_FALSE(conn.Connected());
}
