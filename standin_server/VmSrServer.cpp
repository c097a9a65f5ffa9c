#include "standin_server/VmSrServer.h"
#include "platform/remote/FrameCodec.h"
#include "standin_server/VmSrDispatcher.h"
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <utility>

namespace {

// Bytes Qt may take from the kernel for one connection at a time: the
// rest waits in the kernel, which slows a sender down.
constexpr qint64 SocketReadBuffer = 64 * 1024;
// Bytes read from one connection before the others get their turn.
constexpr qint64 ReadSlice = 1024 * 1024;
// Requests answered at once; further ones wait for a free thread.
constexpr int MaxParallelRequests = 16;
// Requests of one client answered by one task.
constexpr qsizetype MaxBatch = 16;

// What a task made of a batch of requests: the last request it looked at,
// whether it answered it, and the requests behind it left unanswered.
struct TOutcome
{
    bool Decoded = false;
    bool Answered = false;
    TZRequest Request;
    QByteArrayList Unanswered;
};

} // namespace

// One client: its socket, the frames begun and its session. Lives as long
// as the socket. Its requests are answered one at a time in the server's
// pool of threads, so that one client's long read does not hold up the
// others. Before the login its frames are limited to a few KiB; a
// connection idle too long is closed; while a request is being answered or
// its reply waits to be sent, no further request is read.
class TVmSrConnection : public QObject
{
public:
    TVmSrConnection(QTcpSocket *socket, TVmSrDispatcher &dispatcher, QThreadPool &pool, QObject *home,
                    qint16 userIndex)
        : QObject(socket), FSocket(socket), FDispatcher(dispatcher), FPool(pool), FHome(home),
          FLimits(dispatcher.Limits()),
          FSession(std::make_shared<TVmSrSession>(
              userIndex, QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()))),
          FReader(FLimits.MaxFrameBeforeLogin)
    {
        socket->setReadBufferSize(SocketReadBuffer);
        // A reply goes out in parts: the last must not wait for the client's
        // delayed acknowledgement of the first.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        FIdle.setSingleShot(true);
        connect(&FIdle, &QTimer::timeout, this, [this] { FSocket->abort(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { ReadFrames(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { ReadFrames(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { Gone(); });
        TouchIdle();
    }

    bool LoggedIn() const { return FSession->LoggedIn(); }

    ~TVmSrConnection() override { EndSession(); }

private:
    // Reads at most a few frames' worth of bytes at a time, then lets the
    // other connections' events in.
    void ReadFrames()
    {
        qint64 taken = 0;
        while (!FDropping && !FBusy && !ReplyPending()) {
            if (!FUnanswered.isEmpty()) {
                Handle(std::exchange(FUnanswered, {}));
                continue;
            }
            FReader.SetMaxFrameSize(FSession->LoggedIn() ? ZMaxFrameSize : FLimits.MaxFrameBeforeLogin);
            QByteArray payload;
            if (FReader.Next(payload)) {
                TouchIdle();
                Handle(Batch(std::move(payload)));
                continue;
            }
            if (FReader.Failed() || FSocket->bytesAvailable() == 0)
                break;
            if (taken >= ReadSlice) {
                QMetaObject::invokeMethod(this, [this] { ReadFrames(); }, Qt::QueuedConnection);
                break;
            }
            const qint64 got = FReader.ReadFrom(*FSocket, SocketReadBuffer);
            if (got < 0) {
                FSocket->abort();
                return;
            }
            taken += got;
        }
        if (FReader.Failed() && !FBusy)
            Drop(0, QStringLiteral("Длина кадра превышает допустимую"));
    }

    // The request, and after the login the method calls and provider reads
    // a client has already sent behind it: they are answered one after the
    // other by one task, so that requests sent ahead do not each wait for a
    // thread of their own.
    QByteArrayList Batch(QByteArray first)
    {
        QByteArrayList batch{std::move(first)};
        if (!FGreeted || !FSession->LoggedIn() || !IsAnswerable(batch.first()))
            return batch;
        while (batch.size() < MaxBatch) {
            QByteArray next;
            if (!FReader.Next(next)) {
                if (FSocket->bytesAvailable() == 0 || FReader.ReadFrom(*FSocket, SocketReadBuffer) <= 0
                    || !FReader.Next(next))
                    break;
            }
            batch.append(std::move(next));
            if (!IsAnswerable(batch.last()))
                break;
        }
        return batch;
    }

    // Whether a payload claims to be a method call or a provider read; the
    // task that decodes it has the last word.
    static bool IsAnswerable(const QByteArray &payload)
    {
        constexpr qsizetype OpAt = 8; // after the magic and the request number
        if (payload.size() <= OpAt)
            return false;
        const auto op = TZRequestOp(quint8(payload.at(OpAt)));
        return op == TZRequestOp::Call || op == TZRequestOp::GetRecords;
    }

    // A client that does not read its replies gets no further answers.
    bool ReplyPending() const { return FSocket->bytesToWrite() > FLimits.MaxUnsentReply; }

    void TouchIdle()
    {
        const qint64 seconds = FSession->LoggedIn() ? FLimits.IdleSecondsLoggedIn : FLimits.IdleSecondsBeforeLogin;
        FIdle.start(int(qMin<qint64>(seconds * 1000, std::numeric_limits<int>::max())));
    }

    // Decodes and answers in the pool, on that thread's own database
    // connection, so that this thread does nothing but move bytes; each
    // reply frame comes back here as soon as it is made. What needs the
    // connection itself (the greeting, the goodbye, a broken request) is
    // handled back here; a batch stops there, and the requests behind it
    // come back unanswered.
    void Handle(const QByteArrayList &batch)
    {
        FBusy = true;
        FIdle.stop();
        QPointer<TVmSrConnection> self(this);
        std::shared_ptr<TVmSrSession> session = FSession;
        TVmSrDispatcher *dispatcher = &FDispatcher;
        QObject *home = FHome;
        const bool greeted = FGreeted;
        const qint64 maxReplyBytes = FLimits.MaxUnsentReply;
        FPool.start([self, session, dispatcher, home, batch, greeted, maxReplyBytes] {
            TOutcome outcome;
            qint64 replyBytes = 0;
            for (qsizetype i = 0; i < batch.size(); ++i) {
                outcome.Decoded = TZRequest::Decode(batch.at(i), outcome.Request);
                const bool answerable = outcome.Decoded && greeted
                    && (outcome.Request.Op == TZRequestOp::Call || outcome.Request.Op == TZRequestOp::GetRecords);
                outcome.Answered = answerable;
                if (!answerable) {
                    outcome.Unanswered = batch.mid(i + 1);
                    break;
                }
                const QByteArrayList frame = Answer(*dispatcher, *session, outcome.Request).EncodeFrame(outcome.Request.Op);
                outcome.Request.Args.clear();
                for (const QByteArray &part : frame)
                    replyBytes += part.size();
                QMetaObject::invokeMethod(
                    home, [self, frame] {
                        if (self)
                            self->Write(frame);
                    },
                    Qt::QueuedConnection);
                // Replies are not made faster than a client may leave them unread.
                if (replyBytes > maxReplyBytes) {
                    outcome.Unanswered = batch.mid(i + 1);
                    break;
                }
            }
            QMetaObject::invokeMethod(
                home, [self, outcome] {
                    if (self)
                        self->Answered(outcome);
                },
                Qt::QueuedConnection);
        });
    }

    static TZReply Answer(TVmSrDispatcher &dispatcher, TVmSrSession &session, const TZRequest &request)
    {
        try {
            return dispatcher.Dispatch(session, request, TVmSrDatabase::ForThisThread(dispatcher.Db().FileName()));
        } catch (const std::exception &e) {
            TZReply reply;
            reply.ReqId = request.ReqId;
            reply.Status = TZReplyStatus::ServerException;
            reply.ErrorText = QString::fromLocal8Bit(e.what());
            return reply;
        }
    }

    void Answered(const TOutcome &outcome)
    {
        FBusy = false;
        if (FGone) {
            EndSession();
            FSocket->deleteLater();
            return;
        }
        if (!outcome.Decoded)
            Drop(0, QStringLiteral("Неверный формат запроса"));
        else if (!outcome.Answered)
            HandleHere(outcome.Request);
        FUnanswered = outcome.Unanswered;
        TouchIdle();
        ReadFrames();
    }

    // A request about the connection itself.
    void HandleHere(const TZRequest &request)
    {
        if (request.Op == TZRequestOp::Hello) {
            Hello(request);
        } else if (request.Op == TZRequestOp::Bye) {
            FDropping = true;
            FSocket->disconnectFromHost();
        } else {
            Drop(request.ReqId, QStringLiteral("Запрос до приветствия"));
        }
    }

    void EndSession()
    {
        if (FEnded)
            return;
        FEnded = true;
        FDispatcher.EndSession(*FSession);
    }

    void Hello(const TZRequest &request)
    {
        TZReply reply;
        reply.ReqId = request.ReqId;
        if (request.ServerName.compare(QLatin1String(ZVmSrServerName), Qt::CaseInsensitive) != 0
            || request.ServerGUID.compare(QLatin1String(ZVmSrServerGUID), Qt::CaseInsensitive) != 0) {
            reply.Status = TZReplyStatus::ServerException;
            reply.ErrorText = QStringLiteral("Класс не зарегистрирован");
        } else {
            FGreeted = true;
        }
        Send(reply, TZRequestOp::Hello);
    }

    void Send(const TZReply &reply, TZRequestOp op) { Write(reply.EncodeFrame(op)); }

    // The parts of a frame go to the socket as they are: the socket keeps
    // a large part without copying it. They are handed to the kernel at
    // once rather than on the next turn of the event loop.
    void Write(const QByteArrayList &frame)
    {
        for (const QByteArray &part : frame)
            FSocket->write(part);
        FSocket->flush();
    }

    // Answers a request the protocol does not allow and closes the
    // connection: the byte stream can no longer be trusted.
    void Drop(quint32 reqId, const QString &text)
    {
        if (FDropping)
            return;
        FDropping = true;
        TZReply reply;
        reply.ReqId = reqId;
        reply.Status = TZReplyStatus::ProtocolError;
        reply.ErrorText = text;
        Send(reply, TZRequestOp::Bye);
        FSocket->disconnectFromHost();
    }

    // A request still being answered ends the session when it is done.
    void Gone()
    {
        if (FGone)
            return;
        FGone = true;
        if (FBusy)
            return;
        EndSession();
        FSocket->deleteLater();
    }

    QTcpSocket *FSocket;
    TVmSrDispatcher &FDispatcher;
    QThreadPool &FPool;
    QObject *FHome;
    TVmSrLimits FLimits;
    std::shared_ptr<TVmSrSession> FSession; // shared with the request being answered
    TZFrameReader FReader;
    QByteArrayList FUnanswered; // requests read, left over from a batch
    QTimer FIdle;
    bool FBusy = false;
    bool FEnded = false;
    bool FGreeted = false;
    bool FDropping = false;
    bool FGone = false;
};

TVmSrServer::TVmSrServer(TVmSrDispatcher &dispatcher, QObject *parent)
    : QObject(parent), FDispatcher(dispatcher), FServer(new QTcpServer(this)), FPool(new QThreadPool(this))
{
    FPool->setMaxThreadCount(MaxParallelRequests);
    connect(FServer, &QTcpServer::newConnection, this, &TVmSrServer::AcceptPending);
}

TVmSrServer::~TVmSrServer()
{
    // Requests being answered finish first; sessions end before the server
    // goes: their sockets must not report a disconnection to a
    // half-destroyed server.
    FPool->waitForDone();
    const auto sockets = findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        socket->disconnect();
        delete socket;
    }
}

bool TVmSrServer::Listen(const QHostAddress &address, quint16 port)
{
    return FServer->listen(address, port);
}

quint16 TVmSrServer::Port() const
{
    return FServer->serverPort();
}

QString TVmSrServer::ErrorString() const
{
    return FServer->errorString();
}

// Connections above the caps are closed at once, before anything of
// theirs is read.
void TVmSrServer::AcceptPending()
{
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        const TVmSrLimits &limits = FDispatcher.Limits();
        if (FConnections.size() >= limits.MaxConnections || StrangerCount() >= limits.MaxStrangers) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        const qint16 userIndex = FNextUserIndex;
        FNextUserIndex = FNextUserIndex == SHRT_MAX ? 1 : qint16(FNextUserIndex + 1);
        auto *connection = new TVmSrConnection(socket, FDispatcher, *FPool, this, userIndex);
        FConnections.insert(connection);
        connect(connection, &QObject::destroyed, this, [this, connection] { FConnections.remove(connection); });
    }
}

int TVmSrServer::StrangerCount() const
{
    int count = 0;
    for (const TVmSrConnection *connection : FConnections)
        count += connection->LoggedIn() ? 0 : 1;
    return count;
}
