/*
 * Tests the socket transport against a real peer on a loopback address that runs in its own
 * thread. TPeer listens on a port the system picks, hands the one accepted connection to a script
 * and closes it, while the test thread drives TZTcpStream or TSocketConnection against that port.
 * Frames are a four-byte big-endian length followed by a payload; ZFrame builds them and
 * TZFrameReader takes them apart on both sides. The cases cover three ways of naming the host,
 * frames larger than the socket buffers, unreachable servers, and replies that are too long,
 * garbled, meant for another request or cut short.
 */
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/TSocketConnection.h"
#include "platform/remote/TZTcpStream.h"
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A peer on a loopback address that accepts one connection and runs a
// script on it.
class TPeer : public QThread
{
public:
    using TScript = std::function<void(QTcpSocket &)>;

    // Starts the thread and blocks on Ready until run has tried to listen, so Listening and Port
    // are already set when the caller reads them.
    TPeer(const QHostAddress &address, TScript script) : FAddress(address), FScript(std::move(script))
    {
        start();
        Ready.acquire();
    }
    // Waits for run to end, so leaving a test's scope also waits for the script and the close, up
    // to the timeouts in run.
    ~TPeer() override { wait(); }

    // False when the address family has no loopback here; the transport test then skips that host.
    bool Listening = false;
    quint16 Port = 0;

    void run() override
    {
        QTcpServer listener;
        // Port 0 lets the system pick a free port, which serverPort reads back.
        Listening = listener.listen(FAddress, 0);
        Port = listener.serverPort();
        // Released before the wait for a client, so the constructor returns while run waits up to
        // 10 s; with no listener or no client, run returns and the destructor's wait ends.
        Ready.release();
        if (!Listening || !listener.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> socket(listener.nextPendingConnection());
        FScript(*socket);
        // The written bytes are flushed and the close is awaited, so the client receives
        // everything the script wrote before it sees the close.
        socket->waitForBytesWritten(5000);
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(5000);
    }

private:
    QSemaphore Ready;
    QHostAddress FAddress;
    TScript FScript;
};

// The next whole frame's payload; empty when none comes in time.
QByteArray ReadFrame(QTcpSocket &socket, TZFrameReader &reader)
{
    QByteArray payload;
    // Next yields a frame as soon as the reader holds a whole one; otherwise more bytes are
    // awaited. A timed-out wait with nothing buffered gives an empty payload, which callers treat
    // as a missing frame.
    while (!reader.Next(payload)) {
        if (!socket.waitForReadyRead(10000) && socket.bytesAvailable() == 0)
            return QByteArray();
        reader.Append(socket.readAll());
    }
    return payload;
}

void Put(QTcpSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    socket.waitForBytesWritten(5000);
}

// Bytes that show any reordering: a cycle of a prime length.
QByteArray Pattern(qsizetype size, int seed)
{
    // 251 is odd, so its period never lines up with power-of-two buffer sizes, and a shifted or
    // repeated block breaks the sequence. Byte i is (i*7+seed)%251: seed 1 gives 1, 8, 15, and so
    // on. Repeating the cycle size/251+1 times and cutting gives exactly size bytes.
    QByteArray cycle(251, Qt::Uninitialized);
    for (int i = 0; i < cycle.size(); ++i)
        cycle[i] = char((i * 7 + seed) % 251);
    return cycle.repeated(size / cycle.size() + 1).left(size);
}

TEST(TcpStream, ReachesNamesAndBothAddressFamiliesAndMovesLargeFramesWhole)
{
    struct TCase
    {
        const char *Host;
        QHostAddress Listen;
    };
    const TCase cases[] = {
        {"127.0.0.1", QHostAddress(QHostAddress::LocalHost)},
        {"localhost", QHostAddress(QHostAddress::LocalHost)},
        {"::1", QHostAddress(QHostAddress::LocalHostIPv6)},
    };
    // More than the socket buffers hold while the peer does not read, so
    // that sending waits and resumes in the middle of a part.
    const QByteArrayList body{Pattern(3 * 1024 * 1024 + 3, 1), "small", Pattern(2 * 1024 * 1024, 2)};
    // 3145731 + 5 + 2097152 = 5242888 bytes. The header carries this size and WriteAll sends the
    // header and the three parts unjoined, so the peer reads them as one frame.
    const QByteArray payload = body.join();
    for (const TCase &c : cases) {
        // The peer starts reading late, and sends the frame back in one piece.
        TPeer peer(c.Listen, [](QTcpSocket &socket) {
            QThread::msleep(300);
            TZFrameReader reader;
            Put(socket, ZFrame(ReadFrame(socket, reader)));
        });
        if (!peer.Listening)
            GTEST_SKIP() << "no loopback for " << c.Host;
        TZTcpStream stream;
        ASSERT_TRUE(stream.Connect(QString::fromLatin1(c.Host), peer.Port, 5000)) << qPrintable(stream.ErrorString());
        QByteArray header(4, '\0');
        qToBigEndian<quint32>(quint32(payload.size()), header.data());
        // The 20 s deadline covers the whole write, including the peer's 300 ms before it starts
        // reading.
        ASSERT_TRUE(stream.WriteAll(QByteArrayList{header} + body, QDeadlineTimer(20000))) << c.Host;

        TZFrameReader reader;
        QByteArray back;
        while (!reader.Next(back)) {
            qint64 got = 0;
            TZTcpStream::TZReadResult result = TZTcpStream::TZReadResult::NoneYet;
            // ReadWith offers the reader up to 64 KiB of room, and the callback fills it through
            // Read, reporting bytes only for a Data result.
            reader.ReadWith(
                [&](char *at, qint64 count) {
                    result = stream.Read(at, count, got);
                    return result == TZTcpStream::TZReadResult::Data ? got : 0;
                },
                64 * 1024);
            ASSERT_NE(result, TZTcpStream::TZReadResult::Failed) << c.Host;
            ASSERT_NE(result, TZTcpStream::TZReadResult::Closed) << c.Host;
            // With nothing yet, up to 10 s is allowed for more bytes; Failed or Closed before a
            // whole frame ends the case.
            if (result == TZTcpStream::TZReadResult::NoneYet) {
                ASSERT_TRUE(stream.WaitReadable(10000)) << c.Host;
            }
        }
        // Compared with == so that a failure does not print both 5 MB arrays.
        EXPECT_TRUE(back == payload) << c.Host;
    }
}

TEST(TcpStream, UnreachableServersAreNamedInTheError)
{
    // Listening and then closing the probe leaves a port that was just free and now has no
    // listener, so the connect is refused.
    quint16 freedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freedPort = probe.serverPort();
    }
    TZTcpStream stream;
    EXPECT_FALSE(stream.Connect(QStringLiteral("127.0.0.1"), freedPort, 2000));
    // The refusal has to be named in the text, and a failed Connect leaves the stream closed.
    EXPECT_TRUE(stream.ErrorString().contains(QStringLiteral("отказал"))) << qPrintable(stream.ErrorString());
    EXPECT_FALSE(stream.IsOpen());
    // The .invalid domain never resolves, so the error must name the host that was asked for.
    EXPECT_FALSE(stream.Connect(QStringLiteral("no-such-host.invalid"), 211, 2000));
    EXPECT_TRUE(stream.ErrorString().contains(QStringLiteral("no-such-host.invalid")))
        << qPrintable(stream.ErrorString());
}

// A server that greets and then answers the first call with the bytes given.
void AnswerFirstCallWith(QTcpSocket &socket, const QByteArray &answer)
{
    // Reads the Hello request and answers it with a greeting carrying the same ReqId, then reads
    // the call's frame unparsed and writes the given raw bytes, which need not form a whole frame.
    TZFrameReader reader;
    TZRequest hello;
    ASSERT_TRUE(TZRequest::Decode(ReadFrame(socket, reader), hello));
    TZReply greeting;
    greeting.ReqId = hello.ReqId;
    Put(socket, ZFrame(greeting.Encode(TZRequestOp::Hello)));
    ReadFrame(socket, reader);
    Put(socket, answer);
}

TEST(SocketConnection, AGarbledOrCutReplyEndsTheConnectionWithTheTransportError)
{
    QByteArray tooLong(4, '\0');
    // A length one over ZMaxFrameSize, followed by two stray bytes; the client has to reject it
    // from the header alone.
    qToBigEndian<quint32>(ZMaxFrameSize + 1, tooLong.data());
    TZReply otherRequest;
    otherRequest.ReqId = 999;
    struct TCase
    {
        const char *What;
        QByteArray Answer;
        QString Expected;
    };
    // The reply to another request carries ReqId 999, which matches no call; the cut frame keeps
    // 3000 of its 5004 bytes before the peer closes.
    const TCase cases[] = {
        {"length over the limit", tooLong + "xx", QStringLiteral("неверная длина ответа")},
        {"garbage payload", ZFrame("\x01\x02\x03\x04\x05"), QStringLiteral("неверный формат ответа")},
        {"reply to another request", ZFrame(otherRequest.Encode(TZRequestOp::Call)),
         QStringLiteral("неверный формат ответа")},
        {"frame cut by a close", ZFrame(Pattern(5000, 3)).left(3000), QStringLiteral("закрыл соединение")},
    };
    for (const TCase &c : cases) {
        const QByteArray answer = c.Answer;
        TPeer peer(QHostAddress::LocalHost, [answer](QTcpSocket &socket) { AnswerFirstCallWith(socket, answer); });
        TSocketConnection conn;
        conn.SetHost(QStringLiteral("127.0.0.1"));
        conn.SetPort(peer.Port);
        conn.SetCallTimeout(10000);
        conn.Open();
        // One empty argument; its content does not matter, because the peer never parses the call.
        QVariantList now{QVariant()};
        try {
            // Every case must throw ESocketError; a normal return is recorded as a failure.
            conn.AppServer()->Call(ZDisp::GetServerNow, now);
            ADD_FAILURE() << c.What << ": accepted";
        } catch (const ESocketError &e) {
            EXPECT_TRUE(e.Message().contains(c.Expected)) << c.What << ": " << e.what();
        }
        // After the failed call the connection is closed and AppServer has been dropped.
        EXPECT_FALSE(conn.Connected()) << c.What;
        EXPECT_EQ(conn.AppServer(), nullptr) << c.What;
    }
}

} // namespace
