#include "standin_server/VmSrServer.h"
#include "platform/remote/FrameCodec.h"
#include "standin_server/VmSrDispatcher.h"
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Bytes Qt may take from the kernel for one connection at a time: the
// rest waits in the kernel, which slows a sender down.
constexpr qint64 SocketReadBuffer = 64 * 1024;

} // namespace

// One client: its socket, the frames begun and its session. Lives as long
// as the socket. Before the login its frames are limited to a few KiB; a
// connection idle too long is closed; while a reply waits to be sent, no
// further request is read.
class TVmSrConnection : public QObject
{
public:
    TVmSrConnection(QTcpSocket *socket, TVmSrDispatcher &dispatcher, qint16 userIndex)
        : QObject(socket), FSocket(socket), FDispatcher(dispatcher), FLimits(dispatcher.Limits()),
          FSession(userIndex, QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort())),
          FReader(FLimits.MaxFrameBeforeLogin)
    {
        socket->setReadBufferSize(SocketReadBuffer);
        FIdle.setSingleShot(true);
        connect(&FIdle, &QTimer::timeout, this, [this] { FSocket->abort(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { ReadFrames(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { ReadFrames(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { Gone(); });
        TouchIdle();
    }

    bool LoggedIn() const { return FSession.LoggedIn(); }

    ~TVmSrConnection() override
    {
        if (!FGone)
            FDispatcher.EndSession(FSession);
    }

private:
    void ReadFrames()
    {
        QByteArray payload;
        while (!FDropping && !ReplyPending()) {
            FReader.SetMaxFrameSize(FSession.LoggedIn() ? ZMaxFrameSize : FLimits.MaxFrameBeforeLogin);
            if (FReader.Next(payload)) {
                TouchIdle();
                Handle(payload);
                continue;
            }
            if (FReader.Failed() || FSocket->bytesAvailable() == 0)
                break;
            FReader.Append(FSocket->read(SocketReadBuffer));
        }
        if (FReader.Failed())
            Drop(0, QStringLiteral("Длина кадра превышает допустимую"));
    }

    // A client that does not read its replies gets no further answers.
    bool ReplyPending() const { return FSocket->bytesToWrite() > FLimits.MaxUnsentReply; }

    void TouchIdle()
    {
        FIdle.start(1000 * (FSession.LoggedIn() ? FLimits.IdleSecondsLoggedIn : FLimits.IdleSecondsBeforeLogin));
    }

    void Handle(const QByteArray &payload)
    {
        TZRequest request;
        if (!TZRequest::Decode(payload, request)) {
            Drop(0, QStringLiteral("Неверный формат запроса"));
            return;
        }
        switch (request.Op) {
        case TZRequestOp::Hello:
            Hello(request);
            return;
        case TZRequestOp::Bye:
            FDropping = true;
            FSocket->disconnectFromHost();
            return;
        case TZRequestOp::Call:
        case TZRequestOp::GetRecords:
            if (!FGreeted) {
                Drop(request.ReqId, QStringLiteral("Запрос до приветствия"));
                return;
            }
            Send(FDispatcher.Dispatch(FSession, request), request.Op);
            return;
        }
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

    void Send(const TZReply &reply, TZRequestOp op)
    {
        FSocket->write(ZFrame(reply.Encode(op)));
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

    void Gone()
    {
        if (FGone)
            return;
        FGone = true;
        FDispatcher.EndSession(FSession);
        FSocket->deleteLater();
    }

    QTcpSocket *FSocket;
    TVmSrDispatcher &FDispatcher;
    TVmSrLimits FLimits;
    TVmSrSession FSession;
    TZFrameReader FReader;
    QTimer FIdle;
    bool FGreeted = false;
    bool FDropping = false;
    bool FGone = false;
};

TVmSrServer::TVmSrServer(TVmSrDispatcher &dispatcher, QObject *parent)
    : QObject(parent), FDispatcher(dispatcher), FServer(new QTcpServer(this))
{
    connect(FServer, &QTcpServer::newConnection, this, &TVmSrServer::AcceptPending);
}

TVmSrServer::~TVmSrServer()
{
    // Sessions end before the server goes: their sockets must not report
    // a disconnection to a half-destroyed server.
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
        auto *connection = new TVmSrConnection(socket, FDispatcher, userIndex);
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
