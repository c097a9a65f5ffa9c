#include "StandinTestSupport.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/TSocketConnection.h"
#include "standin_server/VmSrDispatcher.h"
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrSessionService.h"
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Opens with a 5 second connect bound and a 10 second call bound; a failed connection surfaces as
// an exception from Open, which some tests expect.
void Connect(TSocketConnection &conn, quint16 port)
{
    conn.SetHost(QStringLiteral("127.0.0.1"));
    conn.SetPort(port);
    conn.SetConnectTimeout(5000);
    conn.SetCallTimeout(10000);
    conn.Open();
}

// userCd goes in the fifth slot and the result is ignored. The test with its own login handler
// logs in whatever user it reads from ZArg::Login::Restart, so 3 logs in and 0 blocks as a
// stranger.
void LogIn(IAppServer *server, qint32 userCd)
{
    QVariantList args{QByteArray("u"), QByteArray("p"), QByteArray("k"), QByteArray("m"), userCd, QVariant()};
    server->Call(ZDisp::Login, args);
}

// A dispatcher with no service registered, called in process by a session
// nobody logged in to.
struct TBareDispatcher
{
    // Dispatches synchronously on the calling thread, so the reply comes back as a value, error
    // statuses included, and never as an exception.
    TZReply Call(qint32 dispId, QVariantList args)
    {
        TZRequest request;
        request.Op = TZRequestOp::Call;
        request.DispId = dispId;
        request.Args = std::move(args);
        return Dispatcher.Dispatch(Session, request);
    }

    TVmSrDatabase Db;
    // Db is declared first, so it is built before Dispatcher and destroyed after it.
    TVmSrDispatcher Dispatcher{Db};
    // This session never logs in; the tests here only reach methods registered for anyone or
    // methods with no handler at all.
    TVmSrSession Session{0, QStringLiteral("test")};
};

// Gives Ok when nothing is thrown and the error's status when an EAppServerError is; any other
// exception propagates and fails the test.
TZReplyStatus StatusOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EAppServerError &e) {
        return e.Status();
    }
    return TZReplyStatus::Ok;
}

// A client that writes raw bytes, as a broken or hostile peer would.
class TRawClient
{
public:
    // A failed connect is only recorded as a test failure; the object stays usable, and later
    // waits on it simply time out.
    explicit TRawClient(quint16 port)
    {
        FSocket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(FSocket.waitForConnected(5000));
    }
    // write only queues the bytes; waiting up to 5 s puts them on the wire before the caller
    // starts waiting for a reply.
    void Send(const QByteArray &bytes)
    {
        FSocket.write(bytes);
        FSocket.waitForBytesWritten(5000);
    }
    // Wraps the encoded request in a length-prefixed frame, the same framing the server reads.
    void Request(const TZRequest &request) { Send(ZFrame(request.Encode())); }
    void Hello()
    {
        TZRequest hello;
        hello.Op = TZRequestOp::Hello;
        hello.ServerName = QString::fromLatin1(ZVmSrServerName);
        hello.ServerGUID = QString::fromLatin1(ZVmSrServerGUID);
        Request(hello);
        ASSERT_EQ(Reply(TZRequestOp::Hello).Status, TZReplyStatus::Ok);
    }
    // The next reply; a failed test when none comes within the bound.
    TZReply Reply(TZRequestOp op)
    {
        QByteArray payload;
        // Loops until the reader holds a whole payload, so a frame split over several TCP reads is
        // put back together. The loop gives up only when no data arrived within 5 s and none was
        // already buffered.
        while (!FReader.Next(payload)) {
            if (!FSocket.waitForReadyRead(5000) && FSocket.bytesAvailable() == 0) {
                ADD_FAILURE() << "no reply";
                return TZReply();
            }
            FReader.Append(FSocket.readAll());
        }
        TZReply reply;
        // Decode is told which op the reply answers; after a protocol error the server replies
        // with op Bye, and the tests pass that in.
        EXPECT_TRUE(TZReply::Decode(payload, op, reply));
        return reply;
    }
    // True when the server closes the connection within the bound.
    bool ClosedByServer()
    {
        // Reads and discards whatever the server still sends until the socket leaves the connected
        // state. A 5 s wait with no data while still connected counts as the server keeping the
        // connection open.
        while (FSocket.state() == QAbstractSocket::ConnectedState) {
            if (!FSocket.waitForReadyRead(5000) && FSocket.state() == QAbstractSocket::ConnectedState)
                return false;
            FSocket.readAll();
        }
        return true;
    }

private:
    QTcpSocket FSocket;
    TZFrameReader FReader;
};

TZRequest CallRequest(qint32 dispId, const QVariantList &args)
{
    TZRequest request;
    // One fixed request id is enough because each raw client waits for a reply before it sends the
    // next request.
    request.ReqId = 5;
    request.Op = TZRequestOp::Call;
    request.DispId = dispId;
    request.Args = args;
    return request;
}

qint64 ErrorRows(const QString &dbFile)
{
    TVmSrDatabase db;
    db.Open(dbFile);
    TVmSrQuery q(db.Handle(), QStringLiteral("SELECT COUNT(*) FROM CLIENT_ERRORS"));
    q.Step();
    return q.Value(0).toLongLong();
}

// A server that greets, then on the first call closes the connection, or
// never answers it, or announces a large reply and stops after its first
// bytes.
struct TFakeServer : QThread
{
    // Close drops the connection once the call arrives. Silent holds it open without answering
    // until the client leaves. Stall sends the length header of a reply that never completes.
    enum class TMode { Close, Silent, Stall };
    TMode Mode = TMode::Close;
    quint16 Port = 0;
    // Released once Port is set, so the test thread may read Port only after acquiring it.
    QSemaphore Ready;
    void run() override
    {
        QTcpServer listener;
        // Port 0 lets the system pick a free port, which is read back on the next line.
        listener.listen(QHostAddress::LocalHost, 0);
        Port = listener.serverPort();
        Ready.release();
        if (!listener.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> socket(listener.nextPendingConnection());
        TZFrameReader reader;
        QByteArray payload;
        // Reads at most two frames, the greeting and the first call, with a 10 s bound on each
        // read. Only the first frame is answered, so in every mode the call gets no reply.
        for (int frames = 0; frames < 2 && socket->waitForReadyRead(10000);) {
            reader.Append(socket->readAll());
            while (reader.Next(payload)) {
                TZRequest request;
                // The decode result is not checked; only ReqId is used, so the greeting's reply
                // carries the matching id.
                TZRequest::Decode(payload, request);
                if (++frames == 1) {
                    TZReply hello;
                    hello.ReqId = request.ReqId;
                    socket->write(ZFrame(hello.Encode(TZRequestOp::Hello)));
                    socket->waitForBytesWritten(5000);
                }
            }
        }
        if (Mode == TMode::Stall) {
            char header[4];
            // Announces 64 × 1024 × 1024 − 1 = 67108863 bytes but sends only 100, so the client's
            // reader sits mid-frame and only its stall bound can end the call.
            qToBigEndian<quint32>(64u * 1024u * 1024u - 1, header);
            socket->write(header, 4);
            socket->write(QByteArray(100, '\0'));
            socket->waitForBytesWritten(5000);
        }
        // Silent and Stall keep the connection until the client drops it, for up to 10 s; Close
        // falls straight through to the abort.
        if (Mode != TMode::Close)
            socket->waitForDisconnected(10000);
        // abort closes without flushing, so in Close mode the client sees the connection vanish
        // with its call unanswered.
        socket->abort();
    }
};

} // namespace

// The session goes through three phases: not logged in, logged in as user 3, and ended by the
// server.
TEST(VmSrServer, SessionCallsFollowTheLoginRules)
{
    TStandinThread standin(ZTestLogin);
    TSocketConnection conn;
    Connect(conn, standin.Port());
    IAppServer *server = conn.AppServer();
    ASSERT_NE(server, nullptr);

    // The time needs no login; the session checks and the error log do.
    QVariantList now{QVariant()};
    server->Call(ZDisp::GetServerNow, now);
    // The tolerance 1.0 / 24 / 60 is one minute if the value counts days, so the server clock must
    // agree with ZVmSrNow to within that.
    EXPECT_NEAR(ZDispOut(now, ZArg::GetServerNow::DateTime).toDouble(), ZVmSrNow(), 1.0 / 24 / 60);
    QVariantList state;
    // Before login, both a coded method and a provider read are refused with NotLoggedIn, which
    // the connection raises as an exception.
    EXPECT_EQ(StatusOf([&] { server->Call(ZDisp::CheckClientState, state); }), TZReplyStatus::NotLoggedIn);
    EXPECT_EQ(StatusOf([&] { server->GetRecords(QStringLiteral("Provider_SysInfo"), -1, false); }),
              TZReplyStatus::NotLoggedIn);

    LogIn(server, 3);
    // The same list is reused: the call writes its output arguments back into it, and ZDispOut
    // reads them from there.
    server->Call(ZDisp::CheckClientState, state);
    EXPECT_EQ(ZDispOut(state, ZArg::CheckClientState::Code), QVariant(qint32(0)));
    QVariantList own{3};
    // Only the logged-in user's own code 3 gets true with code 0; user 4 gets false with code
    // 16385.
    EXPECT_EQ(server->Call(ZDisp::CheckSession, own), QVariant(true));
    EXPECT_EQ(ZDispOut(own, ZArg::CheckSession::Code), QVariant(qint32(0)));
    QVariantList other{4};
    EXPECT_EQ(server->Call(ZDisp::CheckSession, other), QVariant(false));
    EXPECT_EQ(ZDispOut(other, ZArg::CheckSession::Code), QVariant(qint32(16385)));

    // The test checks only that this entry is stored, as one row in CLIENT_ERRORS.
    QVariantList error{46000.0, 0.5, QStringLiteral("Ошибка при сохранении"), 7, 838860800, 12};
    server->Call(ZDisp::LogClientError, error);
    EXPECT_EQ(ZDispOut(error, ZArg::LogClientError::Code), QVariant(qint32(0)));
    EXPECT_EQ(ErrorRows(standin.DbFile()), 1);

    // Once the server ends the session, the calls report code 8 with its text.
    QVariantList close{QVariant::fromValue(qint16(-1)), QStringLiteral("Сеанс перезапущен")};
    server->Call(ZDisp::User_Close, close);
    server->Call(ZDisp::CheckClientState, state);
    EXPECT_EQ(ZDispOut(state, ZArg::CheckClientState::Code), QVariant(qint32(8)));
    EXPECT_EQ(server->Call(ZDisp::CheckSession, own), QVariant(false));
    EXPECT_EQ(ZDispOut(own, ZArg::CheckSession::Code), QVariant(qint32(8)));
    server->Call(ZDisp::LogClientError, error);
    EXPECT_EQ(ZDispOut(error, ZArg::LogClientError::Code), QVariant(qint32(8)));
    EXPECT_EQ(ErrorRows(standin.DbFile()), 1);
    // The text must not be empty, or the message comparisons below would pass trivially.
    ASSERT_FALSE(ZDispOut(own, ZArg::CheckSession::Text).toString().isEmpty());
    // A method without a code and a provider read tell it as a session the
    // server no longer knows, with the same text.
    const std::function<void()> uncoded[] = {
        [&] {
            QVariantList begin{3};
            server->Call(ZDisp::UserArea_Begin, begin);
        },
        [&] { server->GetRecords(QStringLiteral("Provider_SysInfo"), -1, false); },
    };
    // Calls that carry no code must raise NotLoggedIn, with exactly the text that CheckSession
    // returned after the session ended.
    for (const auto &call : uncoded) {
        try {
            call();
            ADD_FAILURE() << "an ended session was served";
        } catch (const EAppServerError &e) {
            EXPECT_EQ(e.Status(), TZReplyStatus::NotLoggedIn);
            EXPECT_EQ(e.Message(), ZDispOut(own, ZArg::CheckSession::Text).toString());
        }
    }
}

TEST(VmSrServer, UnknownMethodsProvidersAndClassesAreRefusedClearly)
{
    TStandinThread standin;
    TSocketConnection conn;
    Connect(conn, standin.Port());
    IAppServer *server = conn.AppServer();
    QVariantList none;
    // An id the catalogue lacks gets UnknownName, and the Connected check below shows the
    // connection survives it.
    EXPECT_EQ(StatusOf([&] { server->Call(999, none); }), TZReplyStatus::UnknownName);
    // A catalogued method without a handler.
    TBareDispatcher bare;
    // OLAP_Prepare is in the catalogue but has no handler in this dispatcher, and that case also
    // yields UnknownName.
    EXPECT_EQ(bare.Call(ZDisp::OLAP_Prepare, {QStringLiteral("SELECT 1"), QVariant(), QVariant()}).Status,
              TZReplyStatus::UnknownName);
    EXPECT_EQ(StatusOf([&] { server->GetRecords(QStringLiteral("Provider_Nothing"), -1, false); }),
              TZReplyStatus::UnknownName);
    EXPECT_TRUE(conn.Connected());

    // The class check happens during the greeting. Open must throw with the server's message and
    // leave the connection closed, with no AppServer to call through.
    TSocketConnection wrongClass;
    wrongClass.SetServerGUID(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    try {
        Connect(wrongClass, standin.Port());
        ADD_FAILURE() << "a wrong class was accepted";
    } catch (const EAppServerError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Класс не зарегистрирован"));
    }
    EXPECT_FALSE(wrongClass.Connected());
    EXPECT_EQ(wrongClass.AppServer(), nullptr);
}

// A handler that names a parameter its method does not take gets no other
// argument in its place: the call is answered with a server exception.
TEST(VmSrDispatcher, AHandlerNamingAnotherMethodsParameterIsRefused)
{
    // Each fault reads or writes a parameter from another method's signature, Patient_Open's or
    // the generic ZArgAny ones, from inside the GetServerNow handler.
    const std::function<void(TVmSrCall &)> faults[] = {
        [](TVmSrCall &call) { call.Int(ZArg::Patient_Open::DBCD); },
        [](TVmSrCall &call) { call.Set(ZArg::Patient_Open::Code, 1); },
        [](TVmSrCall &call) { call.Text(ZArgAny::SqlText); },
        [](TVmSrCall &call) { call.Set(ZArgAny::Codes, QByteArray("1")); },
    };
    TBareDispatcher bare;
    for (const auto &fault : faults) {
        // Registering again under the same id replaces the handler, as the final Ok shows.
        // Capturing fault by reference holds because Dispatch runs the handler before Call
        // returns.
        bare.Dispatcher.RegisterMethod(ZDisp::GetServerNow, TVmSrAccess::Anyone, [&fault](TVmSrCall &call) {
            fault(call);
            call.Set(ZArg::GetServerNow::DateTime, 1.0);
            return QVariant();
        });
        const TZReply reply = bare.Call(ZDisp::GetServerNow, {QVariant()});
        EXPECT_EQ(reply.Status, TZReplyStatus::ServerException);
        // The error text must name the method whose handler went wrong.
        EXPECT_TRUE(reply.ErrorText.contains(QStringLiteral("GetServerNow"))) << reply.ErrorText.toStdString();
    }
    // A handler that touches only its own parameter is served normally, so the refusals above came
    // from the foreign names.
    bare.Dispatcher.RegisterMethod(ZDisp::GetServerNow, TVmSrAccess::Anyone, [](TVmSrCall &call) {
        call.Set(ZArg::GetServerNow::DateTime, 1.0);
        return QVariant();
    });
    const TZReply reply = bare.Call(ZDisp::GetServerNow, {QVariant()});
    EXPECT_EQ(reply.Status, TZReplyStatus::Ok) << reply.ErrorText.toStdString();
    EXPECT_EQ(ZDispOut(reply.Args, ZArg::GetServerNow::DateTime), QVariant(1.0));
}

TEST(VmSrServer, HostileInputDropsOnlyThatConnection)
{
    TStandinThread standin(ZTestLogin);
    TSocketConnection good;
    Connect(good, standin.Port());
    // The good client stores one error row before any hostile client connects, so the final count
    // of 2 shows that row survived.
    LogIn(good.AppServer(), 3);
    QVariantList error{46000.0, 0.25, QStringLiteral("до атаки"), 1, 0, -1};
    good.AppServer()->Call(ZDisp::LogClientError, error);

    {
        // Wrong argument types and unknown numbers are answered; the connection stays.
        TRawClient raw(standin.Port());
        raw.Hello();
        // Method 312 with a string where a number is expected, or with no arguments, gets
        // ProtocolError while the connection stays open. An unknown id gets UnknownName, and 313
        // with one null argument is served.
        raw.Request(CallRequest(312, {QStringLiteral("3"), QVariant(), QVariant()}));
        EXPECT_EQ(raw.Reply(TZRequestOp::Call).Status, TZReplyStatus::ProtocolError);
        raw.Request(CallRequest(312, {}));
        EXPECT_EQ(raw.Reply(TZRequestOp::Call).Status, TZReplyStatus::ProtocolError);
        raw.Request(CallRequest(999, {}));
        EXPECT_EQ(raw.Reply(TZRequestOp::Call).Status, TZReplyStatus::UnknownName);
        raw.Request(CallRequest(313, {QVariant()}));
        EXPECT_EQ(raw.Reply(TZRequestOp::Call).Status, TZReplyStatus::Ok);
    }
    {
        // Calls before the greeting break the protocol.
        TRawClient raw(standin.Port());
        // Without a greeting, the server answers once with op Bye and ProtocolError, then closes.
        raw.Request(CallRequest(313, {QVariant()}));
        EXPECT_EQ(raw.Reply(TZRequestOp::Bye).Status, TZReplyStatus::ProtocolError);
        EXPECT_TRUE(raw.ClosedByServer());
    }
    {
        TRawClient raw(standin.Port());
        QByteArray huge(4, '\0');
        // The header claims one byte more than ZMaxFrameSize. Only 4 bytes follow, so the server
        // must refuse on the header alone.
        qToBigEndian<quint32>(ZMaxFrameSize + 1, huge.data());
        raw.Send(huge + "abcd");
        EXPECT_EQ(raw.Reply(TZRequestOp::Bye).Status, TZReplyStatus::ProtocolError);
        EXPECT_TRUE(raw.ClosedByServer());
    }
    {
        TRawClient raw(standin.Port());
        raw.Hello();
        // A framed payload that does not decode as a request ends the connection after the
        // greeting.
        raw.Send(ZFrame(QByteArray("ZRQ1 not a request")));
        EXPECT_EQ(raw.Reply(TZRequestOp::Bye).Status, TZReplyStatus::ProtocolError);
        EXPECT_TRUE(raw.ClosedByServer());
    }
    {
        // Random bytes, then a frame cut short by the client going away.
        TRawClient raw(standin.Port());
        // A fixed seed gives the same noise on every run, so a failure can be repeated.
        QRandomGenerator random(20261213);
        QByteArray noise(4096, '\0');
        for (char &c : noise)
            c = char(random.bounded(256));
        raw.Send(noise);
        // Keeps 9 bytes of a framed request, the 4-byte length and 5 payload bytes. The server is
        // left waiting for the rest when the client is destroyed at the end of the block.
        raw.Send(ZFrame(CallRequest(313, {QVariant()}).Encode()).left(9));
    }

    // The well-behaved client goes on and nothing committed is lost.
    error[2] = QStringLiteral("после атаки");
    // The new text makes a distinct second row. Code 0 and a count of 2 show this connection still
    // works and the earlier commit was kept.
    good.AppServer()->Call(ZDisp::LogClientError, error);
    EXPECT_EQ(ZDispOut(error, ZArg::LogClientError::Code), QVariant(qint32(0)));
    QVariantList now{QVariant()};
    good.AppServer()->Call(ZDisp::GetServerNow, now);
    EXPECT_EQ(ErrorRows(standin.DbFile()), 2);
}

TEST(VmSrServer, ClientGetsAClearErrorWhenTheServerVanishesOrStaysSilent)
{
    // Runs once against a server that drops the connection and once against one that never
    // answers. The silent case lowers the call bound to 300 ms so the test does not wait 10 s.
    for (bool silent : {false, true}) {
        TFakeServer fake;
        fake.Mode = silent ? TFakeServer::TMode::Silent : TFakeServer::TMode::Close;
        fake.start();
        fake.Ready.acquire();
        TSocketConnection conn;
        Connect(conn, fake.Port);
        conn.SetCallTimeout(silent ? 300 : 10000);
        QVariantList now{QVariant()};
        // Both cases must raise ESocketError and leave the connection closed with no AppServer,
        // without hanging.
        EXPECT_THROW(conn.AppServer()->Call(ZDisp::GetServerNow, now), ESocketError) << silent;
        EXPECT_FALSE(conn.Connected());
        EXPECT_EQ(conn.AppServer(), nullptr);
        // Close runs on a connection that has already dropped. wait then joins the fake's thread,
        // which in Silent mode returns once the client is gone or after 10 s.
        conn.Close();
        fake.wait();
    }

    TSocketConnection nobody;
    nobody.SetConnectTimeout(2000);
    TStandinThread *gone = new TStandinThread;
    const quint16 freedPort = gone->Port();
    delete gone;
    nobody.SetHost(QStringLiteral("127.0.0.1"));
    nobody.SetPort(freedPort);
    EXPECT_THROW(nobody.Open(), ESocketError);

    // A DCOM connection goes to the named computer's port 211: where nothing
    // listens there, the attempt fails and names that address.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QHostAddress::LocalHost), 211);
    // If something answers on 211, the failure cannot be shown, so the test is skipped instead of
    // failed.
    if (probe.waitForConnected(2000))
        GTEST_SKIP() << "something listens on port 211 of this machine";
    TDCOMConnection dcom;
    dcom.SetComputerName(QStringLiteral("127.0.0.1"));
    dcom.SetConnectTimeout(2000);
    try {
        dcom.Open();
        ADD_FAILURE() << "connected where nothing listens";
    } catch (const ESocketError &e) {
        // The message must name the address and port that were tried.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("127.0.0.1:211"))) << e.what();
    }
}

// The slow session holds its work until the quick one has been answered: a
// server that served sessions one after another would answer the quick one
// only once the slow one gave up waiting.
TEST(VmSrServer, ALongReadOfOneSessionDoesNotHoldUpAnother)
{
    // reading is released when the slow read starts; answered lets it finish once the quick call
    // has been answered.
    QSemaphore reading, answered;
    std::atomic<bool> gaveUp = false;
    TStandinThread standin([&](TVmSrDispatcher &dispatcher) {
        dispatcher.RegisterProvider(QStringLiteral("Slow"), TVmSrAccess::Anyone, [&](TVmSrProviderRead &read) {
            reading.release();
            // If answered is not released within 20 s, the read goes on anyway and records that it
            // gave up.
            gaveUp = !answered.tryAcquire(1, 20000);
            TVmSrQuery query(read.Db.Handle(), QStringLiteral("SELECT 1 AS One"));
            return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits);
        });
    });
    // The slow client runs on its own thread because GetRecords blocks until the provider returns.
    std::thread slow([&standin] {
        TSocketConnection conn;
        Connect(conn, standin.Port());
        EXPECT_FALSE(conn.AppServer()->GetRecords(QStringLiteral("Slow"), -1, false).isEmpty());
    });
    TSocketConnection quick;
    Connect(quick, standin.Port());
    // Waits until the slow read is really in progress, so the quick call is made while that read
    // is held.
    EXPECT_TRUE(reading.tryAcquire(1, 20000)) << "the slow read never started";
    QVariantList now{QVariant()};
    quick.AppServer()->Call(ZDisp::GetServerNow, now);
    // gaveUp is still false only if the quick reply came before the provider's 20 s wait ran out.
    EXPECT_FALSE(gaveUp) << "answered only after the slow read";
    answered.release();
    slow.join();
    EXPECT_FALSE(gaveUp);
}

// While one session's method call works for long, another session logs in
// (a call that looks at the other sessions) and opens a card (a call that
// takes the edit locks) at once, and the long call still completes.
TEST(VmSrServer, ALongMethodCallOfOneSessionDoesNotHoldUpAnothersCalls)
{
    QSemaphore working, answered;
    std::atomic<bool> gaveUp = false;
    TStandinThread standin([&](TVmSrDispatcher &dispatcher) {
        // ZTestLogin supplies the login so quick can log in; GetServerNow is then replaced by a
        // handler that blocks.
        ZTestLogin(dispatcher);
        dispatcher.RegisterMethod(ZDisp::GetServerNow, TVmSrAccess::Anyone, [&](TVmSrCall &call) {
            working.release();
            gaveUp = !answered.tryAcquire(1, 20000);
            call.Set(ZArg::GetServerNow::DateTime, 1.0);
            return QVariant();
        });
    });
    std::thread slow([&standin] {
        TSocketConnection conn;
        Connect(conn, standin.Port());
        QVariantList now{QVariant()};
        conn.AppServer()->Call(ZDisp::GetServerNow, now);
        EXPECT_EQ(ZDispOut(now, ZArg::GetServerNow::DateTime).toDouble(), 1.0);
    });
    TSocketConnection quick;
    Connect(quick, standin.Port());
    EXPECT_TRUE(working.tryAcquire(1, 20000)) << "the long call never started";
    LogIn(quick.AppServer(), 3);
    // 838860800 equals 50 << 24, the DBCD the seed stores. The test needs only a nonzero code,
    // meaning the call was answered while the long call was held; it does not check that the card
    // opened.
    QVariantList open{qint32(838860800), qint32(999999), true};
    quick.AppServer()->Call(ZDisp::Patient_Open, open);
    EXPECT_FALSE(gaveUp) << "answered only after the long call";
    EXPECT_NE(ZDispOut(open, ZArg::Patient_Open::Code).toInt(), 0);
    answered.release();
    slow.join();
    EXPECT_FALSE(gaveUp);
}

// A method registered as report work runs in the report lane: more such
// calls work at once than the quick lane has threads, and a login is still
// answered beside them.
TEST(VmSrServer, WorkRegisteredAsReportsRunsInItsOwnLane)
{
    TVmSrLimits limits;
    // With one quick thread and two report threads, two report calls held at once already exceed
    // the quick lane, and the login still needs the quick thread.
    limits.QuickThreads = 1;
    limits.ReportThreads = 2;
    const int Reports = limits.ReportThreads;
    QSemaphore working, answered;
    std::atomic<int> gaveUp = 0;
    TStandinThread standin([&](TVmSrDispatcher &dispatcher) {
        dispatcher.SetLimits(limits);
        ZTestLogin(dispatcher);
        dispatcher.RegisterMethod(
            ZDisp::GetServerNow, TVmSrAccess::Anyone,
            [&](TVmSrCall &call) {
                working.release();
                gaveUp += answered.tryAcquire(1, 20000) ? 0 : 1;
                call.Set(ZArg::GetServerNow::DateTime, 1.0);
                return QVariant();
            },
            TVmSrShares::OwnSession, TVmSrLane::Report);
    });
    const auto report = [&standin] {
        TSocketConnection conn;
        Connect(conn, standin.Port());
        QVariantList now{QVariant()};
        conn.AppServer()->Call(ZDisp::GetServerNow, now);
    };
    std::thread first(report), second(report);
    // Acquiring 2 permits means both report calls are running together, which a single quick
    // thread could not do.
    EXPECT_TRUE(working.tryAcquire(Reports, 20000)) << "the report calls waited for the quick lane's threads";
    TSocketConnection quick;
    Connect(quick, standin.Port());
    LogIn(quick.AppServer(), 3);
    EXPECT_EQ(gaveUp, 0) << "the login was answered only after the reports";
    // Releases both held calls so their threads can be joined.
    answered.release(Reports);
    first.join();
    second.join();
    EXPECT_EQ(gaveUp, 0);
}

// Login calls, registered as password checks, wait for a small lane of
// their own: while strangers' checks hold its threads and more wait, a
// greeting, a login-key request and a logged-in user's call are answered
// beside them on a quick lane of one thread, and no more checks are
// computed at once than the lane has threads.
TEST(VmSrServer, PasswordChecksWaitInASmallLaneOfTheirOwn)
{
    TVmSrLimits limits;
    limits.QuickThreads = 1;
    limits.PasswordThreads = 2;
    // With two password threads and four strangers, two checks run and two wait in the lane.
    constexpr int Strangers = 4;
    QSemaphore checking, answered;
    TStandinThread standin([&](TVmSrDispatcher &dispatcher) {
        dispatcher.SetLimits(limits);
        dispatcher.RegisterMethod(
            ZDisp::Login, TVmSrAccess::Anyone,
            [&](TVmSrCall &call) {
                // A user of 0 marks a stranger whose check holds a password thread until released.
                // Any other code is logged in, with its rights loaded from the database.
                const qint16 user = qint16(call.Int(ZArg::Login::Restart));
                if (user == 0) {
                    checking.release();
                    // The wait result is ignored; after 20 s the check ends anyway with code 1.
                    answered.tryAcquire(1, 20000);
                    call.SetCode(1);
                    return QVariant();
                }
                call.Session.LogIn(user, TVmSrRights::Load(call.Db, user));
                call.SetCode(ZVmSr_Ok);
                return QVariant();
            },
            TVmSrShares::OwnSession, TVmSrLane::PasswordCheck);
    });
    TSocketConnection user;
    Connect(user, standin.Port());
    // The user logs in before the strangers start, so its session is already logged in when the
    // lane fills.
    LogIn(user.AppServer(), 3);
    std::vector<std::thread> strangers;
    // Whatever fails below, the checks end and the strangers are joined.
    const auto finish = qScopeGuard([&] {
        answered.release(Strangers);
        for (std::thread &stranger : strangers)
            stranger.join();
    });
    for (int i = 0; i < Strangers; ++i)
        strangers.emplace_back([&standin] {
            try {
                TSocketConnection stranger;
                Connect(stranger, standin.Port());
                LogIn(stranger.AppServer(), 0);
            } catch (const Exception &) {
                // A check held past the call's time: the checks below tell what went wrong.
            }
        });
    // Waits until both password threads are busy; the other two strangers are then queued.
    ASSERT_TRUE(checking.tryAcquire(limits.PasswordThreads, 20000)) << "the password checks never started";
    TSocketConnection newcomer;
    Connect(newcomer, standin.Port());
    QVariantList keys;
    // A greeting and a login-key request on a fresh connection must be answered while the password
    // lane is full.
    newcomer.AppServer()->Call(ZDisp::GetLoginKeys, keys);
    EXPECT_FALSE(ZDispOut(keys, ZArg::GetLoginKeys::Prefix).toByteArray().isEmpty());
    QVariantList now{QVariant()};
    user.AppServer()->Call(ZDisp::GetServerNow, now);
    EXPECT_GT(ZDispOut(now, ZArg::GetServerNow::DateTime).toDouble(), 0);
    // No permits left means no third check began during the calls above; a third would have
    // released one more.
    EXPECT_EQ(checking.available(), 0) << "more checks computed at once than the lane has threads";
}

// Calls sent ahead of their replies: the replies come back in order, a
// stop or a failure drops the ones still on the way, and the connection
// stays in step for the next call.
TEST(VmSrServer, RepeatedCallsSentAheadComeBackInOrderAndLeaveTheConnectionInStep)
{
    // served counts every call the server runs, including those whose replies the client drops, so
    // the values received show which calls were skipped.
    std::atomic<int> served{0};
    TStandinThread standin([&served](TVmSrDispatcher &dispatcher) {
        dispatcher.RegisterMethod(ZDisp::GetServerNow, TVmSrAccess::Anyone, [&served](TVmSrCall &call) {
            const int n = ++served;
            // Calls 5 and 12 throw; these give the refusals traced below.
            if (n == 5 || n == 12)
                throw Exception(QStringLiteral("Отказ на вызове %1").arg(n));
            call.Set(ZArg::GetServerNow::DateTime, double(n));
            return QVariant();
        });
    });
    TSocketConnection conn;
    Connect(conn, standin.Port());
    IAppServer *server = conn.AppServer();
    const auto valueOf = [](const QVariantList &args) {
        return int(ZDispOut(args, ZArg::GetServerNow::DateTime).toDouble());
    };

    QList<int> got;
    // Up to 4 calls are sent ahead. The callback stops after the third value, when calls 4, 5 and
    // 6 are already on the way. Their replies, including 5's refusal, are dropped, so the next
    // single call is served as 7.
    server->CallRepeatedly(ZDisp::GetServerNow, {QVariant()}, 4, [&](QVariantList &args) {
        got.append(valueOf(args));
        return got.size() < 3;
    });
    EXPECT_EQ(got, (QList<int>{1, 2, 3}));
    QVariantList next{QVariant()};
    server->Call(ZDisp::GetServerNow, next);
    EXPECT_EQ(valueOf(next), 7); // 4 and 6 dropped, 5 refused on the way

    got.clear();
    try {
        // With a callback that is always true, values 8 to 11 arrive and call 12's refusal raises
        // its text. Calls 13, 14 and 15, already sent, are dropped, so the next call gets 16.
        server->CallRepeatedly(ZDisp::GetServerNow, {QVariant()}, 4, [&](QVariantList &args) {
            got.append(valueOf(args));
            return true;
        });
        ADD_FAILURE() << "a refused call went unnoticed";
    } catch (const EAppServerError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Отказ на вызове 12"));
    }
    EXPECT_EQ(got, (QList<int>{8, 9, 10, 11}));
    server->Call(ZDisp::GetServerNow, next);
    EXPECT_EQ(valueOf(next), 16);
    EXPECT_TRUE(conn.Connected());
}

// A call and the provider read it prepares go out together: the read sees
// what the call did, a refusal of either step raises its own text, and
// the reply of the other step never lands in the next request.
TEST(VmSrServer, ACallThenAReadComeBackInOrderAndARefusalLeavesNothingUnread)
{
    std::atomic<int> served{0};
    TStandinThread standin([&served](TVmSrDispatcher &dispatcher) {
        dispatcher.RegisterMethod(ZDisp::GetServerNow, TVmSrAccess::Anyone, [&served](TVmSrCall &call) {
            const int n = ++served;
            if (n == 2)
                throw Exception(QStringLiteral("Отказ на вызове 2"));
            call.Set(ZArg::GetServerNow::DateTime, double(n));
            return QVariant();
        });
        // The provider reports served as it stands when the read runs, so a read made after a call
        // sees that call's number.
        dispatcher.RegisterProvider(QStringLiteral("Served"), TVmSrAccess::Anyone, [&served](TVmSrProviderRead &read) {
            TVmSrQuery query(read.Db.Handle(), QStringLiteral("SELECT %1 AS Served").arg(served.load()));
            return ZVmSrQueryPacket(query, read.MaxRecords, read.Limits);
        });
        dispatcher.RegisterProvider(
            QStringLiteral("Broken"), TVmSrAccess::Anyone,
            [](TVmSrProviderRead &) -> QByteArray { throw Exception(QStringLiteral("Поставщик недоступен")); });
    });
    TSocketConnection conn;
    Connect(conn, standin.Port());
    IAppServer *server = conn.AppServer();
    const auto servedIn = [](const QByteArray &packet) { return TDataPacket::Decode(packet).Rows.value(0).value(0); };
    // Returns the raised message, or an empty string when nothing is raised, so one comparison
    // checks both that it threw and what it said.
    const auto messageOf = [&](const QString &provider) {
        QVariantList args{QVariant()};
        try {
            server->CallThenGetRecords(ZDisp::GetServerNow, args, provider, -1, false);
        } catch (const EAppServerError &e) {
            return e.Message();
        }
        return QString();
    };

    QVariantList args{QVariant()};
    const QByteArray packet =
        server->CallThenGetRecords(ZDisp::GetServerNow, args, QStringLiteral("Served"), -1, false);
    // Call 1 succeeds, and the read sent with it sees 1.
    EXPECT_EQ(ZDispOut(args, ZArg::GetServerNow::DateTime).toInt(), 1);
    EXPECT_EQ(servedIn(packet), QVariant(1));

    // Call 2 is refused, its text is raised, and the read sent with it is discarded; the next call
    // is then numbered 3.
    EXPECT_EQ(messageOf(QStringLiteral("Served")), QStringLiteral("Отказ на вызове 2"));
    QVariantList next{QVariant()};
    server->Call(ZDisp::GetServerNow, next);
    EXPECT_EQ(ZDispOut(next, ZArg::GetServerNow::DateTime).toInt(), 3);

    // The call succeeds as 4 and the broken provider's text is raised. A plain read right after
    // still sees 4, so no leftover reply was taken in its place.
    EXPECT_EQ(messageOf(QStringLiteral("Broken")), QStringLiteral("Поставщик недоступен"));
    EXPECT_EQ(servedIn(server->GetRecords(QStringLiteral("Served"), -1, false)), QVariant(4));
    EXPECT_TRUE(conn.Connected());
}

TEST(VmSrServer, AReplyThatStallsEndsTheCallWithinTheStallTime)
{
    TFakeServer fake;
    fake.Mode = TFakeServer::TMode::Stall;
    fake.start();
    fake.Ready.acquire();
    TSocketConnection conn;
    Connect(conn, fake.Port);
    // With a 30 s call bound and a 300 ms stall bound, finishing within 3 s shows that the stall
    // bound ended the wait.
    conn.SetCallTimeout(30000);
    conn.SetStallTimeout(300);
    QElapsedTimer timer;
    timer.start();
    QVariantList now{QVariant()};
    try {
        conn.AppServer()->Call(ZDisp::GetServerNow, now);
        ADD_FAILURE() << "a stalled reply was accepted";
    } catch (const ESocketError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("перестал передавать"))) << e.what();
    }
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(conn.Connected());
    conn.Close();
    fake.wait();
}

TEST(VmSrDatabase, CreateRefusesAnExistingFileAndSeedsANewOne)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.sqlite"));
    TVmSrDatabase::Create(file, ZVmSrSeedSql());
    // The new file gives no read access to group or others and no write access to others.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // No file with the .init suffix may remain beside the database.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".init")));
    // Creating over an existing file throws instead of seeding it again.
    EXPECT_THROW(TVmSrDatabase::Create(file, ZVmSrSeedSql()), EDatabaseError);
    TVmSrDatabase db;
    db.Open(file);
    TVmSrQuery q(db.Handle(), QStringLiteral("SELECT DBCD, OrgName FROM SYSINFO"));
    ASSERT_TRUE(q.Step());
    // 50 << 24 is 838860800.
    EXPECT_EQ(q.Value(0).toLongLong(), 50LL << 24);

    // A seed that fails leaves no half-made file behind.
    const QString broken = dir.filePath(QStringLiteral("broken.sqlite"));
    // The second statement names a table that does not exist, so seeding fails after the first
    // statement, and no file may be left.
    EXPECT_THROW(TVmSrDatabase::Create(broken, QStringLiteral("CREATE TABLE T (A); INSERT INTO Nope VALUES (1);")),
                 EDatabaseError);
    EXPECT_FALSE(QFile::exists(broken));
    // Open does not create a missing file; it throws.
    EXPECT_THROW(db.Open(dir.filePath(QStringLiteral("missing.sqlite"))), EDatabaseError);
}

TEST(VmSrServer, ProviderPacketsOpenInAClientDataSetEncipheredOnlyWhenAsked)
{
    // A session key stand-in: every byte turned over.
    struct TFlipCipher : IVmSrSessionCipher
    {
        // Inverting each byte twice gives back the original, so Decipher can reuse Encipher.
        void Encipher(QByteArray &data) override
        {
            for (char &c : data)
                c = char(~c);
        }
        void Decipher(QByteArray &data) override { Encipher(data); }
    };
    TStandinThread standin([](TVmSrDispatcher &dispatcher) {
        ZTestLogin(dispatcher);
        // Here SetClientInfo switches the session to the flip cipher with data encryption on;
        // packets read before this call are plain.
        dispatcher.RegisterMethod(ZDisp::SetClientInfo, TVmSrAccess::LoggedIn, [](TVmSrCall &call) {
            call.Session.SetCipher(std::make_unique<TFlipCipher>());
            call.Session.SetDataEncryption(true);
            return QVariant();
        });
    });
    TSocketConnection conn;
    Connect(conn, standin.Port());
    LogIn(conn.AppServer(), 3);

    TClientDataSet sysInfo;
    sysInfo.SetRemoteServer(conn.AppServer());
    // The name differs in case from Provider_SysInfo used below, and the dataset still opens.
    sysInfo.SetProviderName(QStringLiteral("provider_sysinfo"));
    sysInfo.Open();
    ASSERT_EQ(sysInfo.RecordCount(), 1);
    EXPECT_EQ(sysInfo.FieldByName(QStringLiteral("OrgName"))->AsString(),
              QStringLiteral("Областной онкологический диспансер"));
    EXPECT_EQ(sysInfo.FieldByName(QStringLiteral("DBCD"))->AsInteger(), 50 << 24);
    EXPECT_EQ(sysInfo.FieldByName(QStringLiteral("SuppInfo"))->DataType(), ftBlob);
    // Field metadata comes through: SuppInfo as a blob and OrgName with size 64.
    EXPECT_EQ(sysInfo.FieldByName(QStringLiteral("OrgName"))->Size(), 64);

    // Asking for encryption before the session has a cipher still returns the plain packet, which
    // serves as the reference.
    const QByteArray clear = conn.AppServer()->GetRecords(QStringLiteral("Provider_SysInfo"), -1, true);
    QVariantList info{QVariant()};
    conn.AppServer()->Call(ZDisp::SetClientInfo, info);
    QByteArray enciphered = conn.AppServer()->GetRecords(QStringLiteral("Provider_SysInfo"), -1, true);
    EXPECT_NE(enciphered, clear);
    TFlipCipher().Decipher(enciphered);
    EXPECT_EQ(enciphered, clear);
    // Passing false gives the plain packet even with the cipher set.
    EXPECT_EQ(conn.AppServer()->GetRecords(QStringLiteral("Provider_SysInfo"), -1, false), clear);
    // A MaxRecords of 0 returns a metadata-only packet.
    EXPECT_TRUE(
        TDataPacket::Decode(conn.AppServer()->GetRecords(QStringLiteral("Provider_SysInfo"), 0, false)).MetadataOnly);
}
