#include "standin_server/VmSrServer.h"
#include "platform/remote/FrameCodec.h"
#include "standin_server/VmSrDispatcher.h"
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// One client: its socket, the frames begun and its session. Lives as long
// as the socket.
class TVmSrConnection : public QObject
{
public:
    TVmSrConnection(QTcpSocket *socket, TVmSrDispatcher &dispatcher, qint16 userIndex, std::function<void()> onGone)
        : QObject(socket), FSocket(socket), FDispatcher(dispatcher),
          FSession(userIndex, QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort())),
          FOnGone(std::move(onGone))
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { ReadFrames(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { Gone(); });
    }

    ~TVmSrConnection() override
    {
        if (!FGone)
            FDispatcher.EndSession(FSession);
    }

private:
    void ReadFrames()
    {
        FReader.Append(FSocket->readAll());
        QByteArray payload;
        while (!FDropping && FReader.Next(payload))
            Handle(payload);
        if (FReader.Failed())
            Drop(0, QStringLiteral("Длина кадра превышает допустимую"));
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
        FOnGone();
        FSocket->deleteLater();
    }

    QTcpSocket *FSocket;
    TVmSrDispatcher &FDispatcher;
    TVmSrSession FSession;
    TZFrameReader FReader;
    std::function<void()> FOnGone;
    bool FGreeted = false;
    bool FDropping = false;
    bool FGone = false;
};

} // namespace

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

void TVmSrServer::AcceptPending()
{
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        socket->setParent(this);
        ++FConnectionCount;
        const qint16 userIndex = FNextUserIndex;
        FNextUserIndex = FNextUserIndex == SHRT_MAX ? 1 : qint16(FNextUserIndex + 1);
        new TVmSrConnection(socket, FDispatcher, userIndex, [this] { --FConnectionCount; });
    }
}
