// The stand-in under attack, as a real process: strangers with unfinished
// large frames, too many connections, secrets of many key blocks, an
// oversized change packet and a client that never reads. The server's
// resident memory stays bounded and a logged-in user's call answers within
// a second throughout. The figures are printed for the record.
#include "StandinAttack.h"
#include "StandinLoginClient.h"
#include "platform/dataset/DataPacket.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "standin_server/VmSrLimits.h"
#include "testing/StandinProcess.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// A raw connection that greets and then writes what it likes.
std::unique_ptr<QTcpSocket> Stranger(quint16 port, bool greet = true)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket->waitForConnected(5000));
    if (greet) {
        TZRequest hello;
        hello.Op = TZRequestOp::Hello;
        hello.ServerName = QString::fromLatin1(ZVmSrServerName);
        hello.ServerGUID = QString::fromLatin1(ZVmSrServerGUID);
        socket->write(ZFrame(hello.Encode()));
        socket->waitForBytesWritten(1000);
    }
    return socket;
}

QByteArray CallFrame(qint32 dispId, const QVariantList &args)
{
    TZRequest call;
    call.Op = TZRequestOp::Call;
    call.DispId = dispId;
    call.Args = args;
    return ZFrame(call.Encode());
}

// A change packet of many fields and rows, all null, built without
// holding its rows in memory.
QByteArray HugeDelta(int fieldCount, int rowCount)
{
    TDeltaPacket packet;
    for (int i = 0; i < fieldCount; ++i)
        packet.Fields.append({QStringLiteral("F%1").arg(i), ftInteger});
    const QByteArray empty = packet.Encode();
    packet.Changes.append({dkDelete, QVariantList(fieldCount), {}, {}});
    const QByteArray row = packet.Encode().mid(empty.size());
    QByteArray bytes = empty;
    qToLittleEndian<qint32>(rowCount, bytes.data() + bytes.size() - 4);
    bytes.reserve(bytes.size() + row.size() * rowCount);
    for (int i = 0; i < rowCount; ++i)
        bytes.append(row);
    return bytes;
}

class StandinResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(second.Login("ADMIN", "velmora-admin").Code, 0);
        QuickCall(); // warm
        baseline = ResidentMiB(standin.Process().processId());
    }

    // The second client's call, in milliseconds.
    qint64 QuickCall()
    {
        QElapsedTimer timer;
        timer.start();
        second.Server().GetRecords(QStringLiteral("Provider_SysInfo"), -1, false);
        return timer.elapsed();
    }

    void WhileUnderAttack(const std::function<void()> &attack)
    {
        ZWhileUnderAttack([this] { QuickCall(); }, attack);
    }

    double Growth(const char *what)
    {
        const double now = ResidentMiB(standin.Process().processId());
        std::printf("[memory] %s: %.1f MiB resident, %.1f MiB above the %.1f MiB before\n", what, now, now - baseline,
                    baseline);
        return now - baseline;
    }

    QTemporaryDir dir;
    TSmallQuarantine quarantine;
    TStandinProcess standin{dir.path()};
    TLoginClient second{standin.Port()};
    double baseline = 0;
};

TEST_F(StandinResources, StrangersWithUnfinishedLargeFramesAndTooManyConnections)
{
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    char header[4];
    qToBigEndian<quint32>(64u * 1024u * 1024u - 1, header);
    for (int i = 0; i < 20; ++i) {
        strangers.push_back(Stranger(standin.Port()));
        strangers.back()->write(header, 4);
        strangers.back()->write(QByteArray(1024 * 1024, 'x'));
        strangers.back()->waitForBytesWritten(200);
        EXPECT_LT(QuickCall(), 1000);
    }
    EXPECT_LT(Growth("20 strangers, each announcing a 64 MiB frame and sending 1 MiB"), 32);
    strangers.clear();

    // Connections nobody logs in with: above the cap of one address the
    // oldest are closed and the newest kept, and a logged-in user goes on.
    const int perPeer = TVmSrLimits().MaxStrangersPerPeer;
    for (int i = 0; i < 40; ++i)
        strangers.push_back(Stranger(standin.Port(), false));
    for (int i = 0; i < 40; ++i) {
        QTcpSocket &socket = *strangers.at(i);
        const bool closed = socket.state() != QAbstractSocket::ConnectedState
                            || socket.waitForDisconnected(i < 40 - perPeer ? 2000 : 100);
        EXPECT_EQ(closed, i < 40 - perPeer) << i;
    }
    EXPECT_LT(QuickCall(), 1000);
}

TEST_F(StandinResources, SecretsOfManyBlocksAreRefusedBeforeAnyKeyWork)
{
    WhileUnderAttack([this] {
        TLoginClient attacker(standin.Port());
        for (int size : {6 * 1024, 4 * 1024 * 1024}) {
            attacker.GetKeys();
            const QByteArray secret(size, 'A'), small("AAAA");
            try {
                EXPECT_EQ(attacker.Send({secret, small, small, small, 0, QVariant()}).Code, 16385) << size;
            } catch (const Exception &) {
                // A login frame beyond a few KiB closes the connection.
                EXPECT_GT(size, 16 * 1024);
            }
        }
        // The same for a logged-in user's secret-bearing call: deciphering
        // 4 MiB block by block would take far longer than the bound.
        TLoginClient user(standin.Port());
        ASSERT_EQ(user.Login("PETROV", "qzv80461").Code, 0);
        QVariantList none;
        user.Server().Call(ZDisp::GetKeyPrefix, none);
        QElapsedTimer timer;
        timer.start();
        QVariantList args{QByteArray(), QByteArray(4 * 1024 * 1024, 'A')};
        user.Server().Call(ZDisp::UserOpt_Save, args);
        EXPECT_EQ(ZDispOut(args, ZArg::UserOpt_Save::Code).toInt(), 16385);
        EXPECT_LT(timer.elapsed(), 5000);
    });
    EXPECT_LT(Growth("secrets of 6 KiB and 4 MiB"), 32);
}

TEST_F(StandinResources, AnOversizedChangePacketIsRefusedBeforeItIsDecoded)
{
    WhileUnderAttack([this] {
        TLoginClient user(standin.Port());
        ASSERT_EQ(user.Login("PETROV", "qzv80461").Code, 0);
        const QByteArray delta = HugeDelta(2000, 64000); // 16 MiB, 128 million cells
        ASSERT_GT(delta.size(), 15 * 1024 * 1024);
        QVariantList args{QVariantList{QVariantList{0, delta}}};
        user.Server().Call(ZDisp::Patient_SaveAll, args);
        EXPECT_EQ(ZDispOut(args, ZArg::Patient_SaveAll::Code).toInt(), 16385);
        EXPECT_TRUE(ZDispOut(args, ZArg::Patient_SaveAll::Text).toString().contains(QStringLiteral("слишком велик")));
    });
    EXPECT_LT(Growth("a 16 MiB change packet of 2000 fields by 64000 rows"), 96);
}

TEST_F(StandinResources, AClientThatNeverReadsStopsBeingServed)
{
    auto reader = Stranger(standin.Port());
    // Every request asks for the key and a prefix (about 700 bytes of
    // reply); nothing is ever read.
    const QByteArray request = CallFrame(ZDisp::GetLoginKeys, {QVariant(), QVariant()});
    QByteArray burst;
    for (int i = 0; i < 2000; ++i)
        burst += request;
    for (int i = 0; i < 100; ++i) {
        reader->write(burst);
        reader->waitForBytesWritten(20);
        if (i % 10 == 0) {
            EXPECT_LT(QuickCall(), 1000);
        }
    }
    EXPECT_LT(QuickCall(), 1000);
    EXPECT_LT(Growth("200000 unread replies of about 700 bytes requested"), 48);
}

} // namespace

// Rows of 100 and 250 columns of a million characters each: refused before
// the row is made, and the server's memory stays small.
TEST_F(StandinResources, AWideRowIsRefusedBeforeItFillsMemory)
{
    WhileUnderAttack([this] {
        TLoginClient sidorov(standin.Port());
        ASSERT_EQ(sidorov.Login("SIDOROV", "sidorov-2026").Code, 0);
        for (int columns : {100, 250}) {
            QVariantList args{ZWideRowSql(columns, {10, 10, 10}, false)};
            sidorov.Server().Call(ZDisp::OLAP_Prepare, args);
            ASSERT_EQ(ZDispOut(args, ZArg::OLAP_Prepare::Code).toInt(), 0) << columns;
            for (qint32 maxRecords : {0, -1}) {
                try {
                    sidorov.Server().GetRecords(QStringLiteral("DSP_OLAP"), maxRecords, false);
                    ADD_FAILURE() << columns << " columns read";
                } catch (const Exception &e) {
                    EXPECT_TRUE(e.Message().contains(QStringLiteral("длиннее"))) << e.Message().toStdString();
                }
            }
        }
    });
    // Preparing a text that writes a subquery out in every column takes
    // some tens of MiB for a moment; a row read whole took gigabytes.
    EXPECT_LT(Growth("rows of 100 and 250 columns of a million characters"), 192);
}

// One column over a sub-select of 100 columns of a million characters
// (SQLite holds the sub-select's whole row at once): the value limit
// refuses it before the row is made, and a sub-select of more columns
// than client SQL may have is refused at once.
TEST_F(StandinResources, AWideRowOneSelectDownIsRefusedBeforeItFillsMemory)
{
    WhileUnderAttack([this] {
        TLoginClient sidorov(standin.Port());
        ASSERT_EQ(sidorov.Login("SIDOROV", "sidorov-2026").Code, 0);
        QVariantList args{ZWideRowSql(100, {10, 10, 10}, true)};
        sidorov.Server().Call(ZDisp::OLAP_Prepare, args);
        ASSERT_EQ(ZDispOut(args, ZArg::OLAP_Prepare::Code).toInt(), 0);
        try {
            sidorov.Server().GetRecords(QStringLiteral("DSP_OLAP"), -1, false);
            ADD_FAILURE() << "the lengths were summed";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Запрос прерван: значение длиннее 64 КБ"));
        }
        args = {QStringLiteral("SELECT C0 FROM (%1)").arg(ZWideRowSql(300, {10, 10, 10}, false))};
        sidorov.Server().Call(ZDisp::OLAP_Prepare, args);
        EXPECT_EQ(ZDispOut(args, ZArg::OLAP_Prepare::Code).toInt(), 16385);
        EXPECT_EQ(ZDispOut(args, ZArg::OLAP_Prepare::Text).toString(),
                  QStringLiteral("Недопустимый текст запроса: больше 256 столбцов"));
    });
    EXPECT_LT(Growth("one column over a sub-select of 100 columns of a million characters"), 192);
}
