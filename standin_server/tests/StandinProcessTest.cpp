// The server as a real program: created, started on a free port, called
// through the client connection and stopped.
#include "testing/StandinProcess.h"
#include "StandinLoginClient.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/TSocketConnection.h"
#include "standin_server/VmSrDatabase.h"
#include "testing/TestWait.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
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
    const QDateTime serverTime =
        QDateTime(QDate(1899, 12, 30), QTime(0, 0))
            .addMSecs(qint64(ZDispOut(now, ZArg::GetServerNow::DateTime).toDouble() * 86400000.0));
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

TEST(StandinProcess, KillingTheInitLeavesNoRegistryAndTheNextInitSucceeds)
{
    QTemporaryDir dir;
    const QString dbFile = dir.filePath(QStringLiteral("registry.sqlite"));
    QProcess init;
    init.start(QStringLiteral(VMSR_STANDIN_PATH), {"--db", dbFile, "--init", "--demo-patients", "1000000"});
    ASSERT_TRUE(init.waitForStarted(10000));
    // Killed while it writes the generated patients: once the registry
    // being made has grown past its first size.
    const auto written = [&dbFile] {
        const QString init = dbFile + QStringLiteral(".init");
        return QFileInfo(init).size() + QFileInfo(init + QStringLiteral("-wal")).size();
    };
    qint64 first = 0;
    VmTest::WaitFor([&] { return (first = written()) > 0; }, QStringLiteral("the registry being made"));
    VmTest::WaitFor([&] { return written() > first; }, QStringLiteral("the registry being made to grow"));
    init.kill();
    init.waitForFinished(10000);
    EXPECT_FALSE(QFile::exists(dbFile));

    EXPECT_EQ(TStandinProcess::RunInit(dbFile), 0);
    TVmSrDatabase db;
    db.Open(dbFile);
    TVmSrQuery users(db.Handle(), QStringLiteral("SELECT COUNT(*) FROM USERINFO"));
    ASSERT_TRUE(users.Step());
    EXPECT_EQ(users.Value(0).toInt(), 5);
    EXPECT_FALSE(QFile::exists(dbFile + QStringLiteral(".init")));
    EXPECT_EQ(QFile::permissions(dbFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

// The one place the server has is held by the idle client until the server
// closes it: a second client gets in only then.
TEST(StandinProcess, AnIdleLoggedInConnectionIsClosed)
{
    QTemporaryDir dir;
    TStandinProcess standin(dir.path(), {"--idle-seconds", "1", "--max-connections", "1"});
    TLoginClient client(standin.Port());
    ASSERT_EQ(client.Login("PETROV", "qzv80461").Code, 0);
    QVariantList now{QVariant()};
    client.Server().Call(ZDisp::GetServerNow, now);
    const auto secondGetsIn = [&] {
        try {
            TLoginClient second(standin.Port());
            return second.Login("IVANOV", "ivanov-2026").Code == 0;
        } catch (const Exception &) {
            return false;
        }
    };
    ASSERT_TRUE(VmTest::WaitFor(secondGetsIn, QStringLiteral("the idle connection's place freed")));
    EXPECT_THROW(client.Server().Call(ZDisp::GetServerNow, now), ESocketError);
}
