// The stand-in as a real process against a logged-in insider and against
// strangers, with small limits so that each attack takes seconds: chained
// restarts holding unfinished large frames, heavy report work from one
// account, idle strangers from several addresses, failed logins elsewhere,
// and a registry built beside a stale journal or damaged. The server
// survives with bounded memory and others go on working.
#include "StandinAttack.h"
#include "StandinLoginClient.h"
#include "StandinRawClient.h"
#include "StandinTestSupport.h"
#include "platform/remote/FrameCodec.h"
#include "standin_server/VmSrDatabase.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrServices.h"
#include "testing/StandinProcess.h"
#include "testing/StandinServiceFixture.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Small limits: four seconds to log in, two for client SQL, 16 MiB of
// requests per account.
const QStringList SmallLimits = {"--login-seconds",          "4",  "--query-seconds", "2",
                                 "--max-user-request-mib",   "16", "--max-strangers", "16",
                                 "--max-strangers-per-peer", "4"};

class StandinInsider : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(admin.Login("ADMIN", "velmora-admin").Code, 0); }

    // The attack while the administrator reads a card again and again.
    void WhileUnderAttack(const std::function<void()> &attack)
    {
        ZWhileUnderAttack([this] { admin.Server().GetRecords(QStringLiteral("Provider_Id"), -1, false); }, attack);
    }

    QTemporaryDir dir;
    TSmallQuarantine quarantine;
    TStandinProcess standin{dir.path(), SmallLimits, {"--demo-patients", "60"}};
    TLoginClient admin{standin.Port()};
};

} // namespace

TEST_F(StandinInsider, RestartedSessionsCloseAndLargeFramesStayWithinTheAccountsShare)
{
    const double before = ResidentMiB(standin.Process().processId());
    char header[4];
    qToBigEndian<quint32>(60u * 1024u * 1024u, header);
    std::vector<std::unique_ptr<TRawClient>> chain;
    int loggedIn = 0;
    WhileUnderAttack([&] {
        for (int i = 0; i < 8; ++i) {
            chain.push_back(std::make_unique<TRawClient>(standin.Port()));
            if (chain.back()->Login("SIDOROV", "sidorov-2026", 1) != 0)
                continue;
            ++loggedIn;
            chain.back()->Write(QByteArray(header, 4));
            for (int mib = 0; mib < 6; ++mib)
                chain.back()->Write(QByteArray(1024 * 1024, 'x'));
        }
    });
    // Each restart ends the session before and closes its connection with
    // its frame begun; memory never held more than the account's share.
    EXPECT_GE(loggedIn, 2);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        EXPECT_TRUE(chain.at(i)->ClosedWithin(8000)) << i;
    const double growth = ResidentMiB(standin.Process().processId()) - before;
    std::printf("[memory] restart chain with large frames: %.1f MiB above the start\n", growth);
    EXPECT_LT(growth, 48);
    EXPECT_EQ(standin.Process().state(), QProcess::Running);
}

TEST_F(StandinInsider, OneAccountsConnectionsAndHeavyReportWorkDoNotHoldUpOthers)
{
    // Chained restarts: the ended sessions count until their connections
    // close, so the account never takes more than its connections.
    std::vector<std::unique_ptr<TRawClient>> chained;
    int taken = 0;
    QElapsedTimer chain;
    chain.start();
    WhileUnderAttack([&] {
        for (int i = 0; i < 8; ++i) {
            chained.push_back(std::make_unique<TRawClient>(standin.Port()));
            taken += chained.back()->Login("SIDOROV", "sidorov-2026", 1) == 0 ? 1 : 0;
        }
    });
    // Within the time an ended session's connection stays, only the cap's.
    if (chain.elapsed() < 3500)
        EXPECT_EQ(taken, 4);
    else
        std::printf("[slow] the chain took %lld ms: its count is not checked\n", chain.elapsed());
    chained.clear();

    const QString crossJoin = QStringLiteral("SELECT A.DBCD, A.CD FROM Id A, Id B, Id C, Id D, Ds E");
    std::atomic<int> stopped = 0;
    WhileUnderAttack([&] {
        std::vector<std::thread> workers;
        for (int i = 0; i < 6; ++i)
            workers.emplace_back([&] {
                TRawClient insider(standin.Port());
                if (insider.Login("SIDOROV", "sidorov-2026", 1) != 0)
                    return;
                for (int n = 0; n < 2; ++n) {
                    const QVariantList count = insider.Call(ZDisp::QL_Count, {crossJoin});
                    if (!count.isEmpty() && ZDispOut(count, ZArg::QL_Count::Code).toInt() != 0)
                        ++stopped;
                }
            });
        for (std::thread &worker : workers)
            worker.join();
    });
    // The cross joins were stopped at their time limit with a reason.
    EXPECT_GT(stopped, 0);
}

TEST_F(StandinInsider, IdleStrangersFromManyAddressesDoNotKeepANewClientOut)
{
    std::vector<std::unique_ptr<TRawClient>> strangers;
    for (int address = 2; address <= 6; ++address)
        for (int i = 0; i < 5; ++i)
            strangers.push_back(
                std::make_unique<TRawClient>(standin.Port(), QStringLiteral("127.0.0.%1").arg(address)));
    // Each keeps calling what a stranger may call.
    for (auto &stranger : strangers)
        stranger->Write(ZFrame([] {
            TZRequest now;
            now.Op = TZRequestOp::Call;
            now.DispId = ZDisp::GetServerNow;
            now.Args = QVariantList(1);
            return now.Encode();
        }()));
    TLoginClient newcomer(standin.Port());
    EXPECT_EQ(newcomer.Login("IVANOV", "ivanov-2026").Code, 0);
    // Whatever they send, strangers are gone once their time to log in is up.
    for (size_t i = 0; i < strangers.size(); ++i)
        EXPECT_TRUE(strangers.at(i)->ClosedWithin(8000)) << i;
}

TEST_F(StandinInsider, WrongPasswordsFromOneAddressDoNotLockTheLoginElsewhere)
{
    const auto fromGuesser = [this](const QString &password) {
        return TRawClient(standin.Port(), QStringLiteral("127.0.0.2")).Login("ADMIN", password);
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fromGuesser(QStringLiteral("guess%1").arg(i)), i < 5 ? 1 : 16387);
    EXPECT_EQ(fromGuesser("velmora-admin"), 16387);
    TRawClient elsewhere(standin.Port(), QStringLiteral("127.0.0.3"));
    EXPECT_EQ(elsewhere.Login("ADMIN", "velmora-admin", 1), 0);
}

TEST(StandinRegistryFile, InitBesideAStaleJournalGivesACleanRegistryAndADamagedOneIsRefused)
{
    QTemporaryDir dir;
    // A journal of another registry, with a change not yet checkpointed.
    const QString other = dir.filePath("other.sqlite");
    ASSERT_EQ(TStandinProcess::RunInit(other), 0);
    const QString target = dir.filePath("registry.sqlite");
    {
        TVmSrDatabase db;
        db.Open(other);
        db.ExecScript(QStringLiteral("PRAGMA wal_autocheckpoint = 0; UPDATE USERINFO SET UFIO = 'stale';"));
        ASSERT_TRUE(QFile::copy(other + "-wal", target + "-wal"));
    }
    ASSERT_EQ(TStandinProcess::RunInit(target), 0);
    EXPECT_FALSE(QFile::exists(target + "-wal") && QFile(target + "-wal").size() > 0);
    {
        TVmSrDatabase::QuickCheck(target);
        TVmSrDatabase db;
        db.Open(target);
        TVmSrQuery stale(db.Handle(), QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE UFIO = 'stale'"));
        ASSERT_TRUE(stale.Step());
        EXPECT_EQ(stale.Value(0).toInt(), 0);
    }

    // Pages overwritten in the middle: the server refuses to start.
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(file.size() / 2);
    file.write(QByteArray(16384, '\x5a'));
    file.close();
    QProcess server;
    server.start(QStringLiteral(VMSR_STANDIN_PATH), {"--db", target, "--listen", "127.0.0.1", "--port", "0"});
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_NE(server.exitCode(), 0);
    const QString error = QString::fromUtf8(server.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("повреждена"))) << error.toStdString();
}

TEST(StandinStoredErrors, EachUserKeepsOnlyHisLatestErrorReports)
{
    TVmSrLimits limits;
    limits.MaxClientErrorsPerUser = 3;
    TVmSrTestRegistry registry(limits);
    for (const qint16 user : {qint16(2), qint16(5)})
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(
                registry.Call(user, ZDisp::LogClientError, {46000.0, 0.5, QStringLiteral("Ошибка %1").arg(i), 7, 0, 0})
                    .Status,
                TZReplyStatus::Ok);
    TVmSrQuery kept(registry.Db.Handle(),
                    QStringLiteral("SELECT UserCd, group_concat(Text, ',') FROM (SELECT UserCd, Text FROM "
                                   "CLIENT_ERRORS ORDER BY rowid) GROUP BY UserCd ORDER BY UserCd"));
    for (const qint16 user : {qint16(2), qint16(5)}) {
        ASSERT_TRUE(kept.Step());
        EXPECT_EQ(kept.Value(0).toInt(), user);
        EXPECT_EQ(kept.Value(1).toString(), QStringLiteral("Ошибка 2,Ошибка 3,Ошибка 4"));
    }
}
