#include "platform/remote/TSocketConnection.h"
#include "platform/core/SysUtils.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include <QDeadlineTimer>
#include <QTcpSocket>

namespace {

QString ClientVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VM_VERSION_MAJOR).arg(VM_VERSION_MINOR).arg(VM_VERSION_RELEASE).arg(VM_VERSION_BUILD);
}

QString StatusText(const TZReply &reply)
{
    switch (reply.Status) {
    case TZReplyStatus::Ok:
    case TZReplyStatus::ServerException:
    case TZReplyStatus::UnknownName:
        return reply.ErrorText;
    case TZReplyStatus::ProtocolError:
        return QStringLiteral("Сервер отклонил запрос: %1").arg(reply.ErrorText);
    case TZReplyStatus::NotLoggedIn:
        return reply.ErrorText.isEmpty() ? QStringLiteral("Вход в систему не выполнен") : reply.ErrorText;
    }
    return reply.ErrorText;
}

void RaiseOnStatus(const TZReply &reply)
{
    if (reply.Status != TZReplyStatus::Ok)
        throw EAppServerError(reply.Status, StatusText(reply));
}

} // namespace

class TDispatchConnection::TRemoteAppServer : public IAppServer
{
public:
    explicit TRemoteAppServer(TDispatchConnection &owner) : FOwner(owner) {}

    QVariant Call(qint32 dispId, QVariantList &args) override
    {
        const TZDispSignature &sig = Signature(dispId);
        const TZReply reply = FOwner.Exchange(CallRequest(sig, dispId, args));
        return Replied(sig, reply, args);
    }

    void CallRepeatedly(qint32 dispId, const QVariantList &args, int depth,
                        const std::function<bool(QVariantList &)> &onReply) override
    {
        const TZDispSignature &sig = Signature(dispId);
        const TZRequest request = CallRequest(sig, dispId, args);
        QList<quint32> sent;
        std::exception_ptr failure;
        bool goOn = true;
        while (goOn || !sent.isEmpty()) {
            while (goOn && sent.size() < qMax(1, depth))
                sent.append(FOwner.Send(request));
            const TZReply reply = FOwner.Receive(request.Op, sent.takeFirst());
            if (!goOn)
                continue;
            // A failure waits until the calls on the way are answered, so
            // that the connection stays in step.
            try {
                QVariantList replyArgs = args;
                Replied(sig, reply, replyArgs);
                goOn = onReply(replyArgs);
            } catch (...) {
                failure = std::current_exception();
                goOn = false;
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    QByteArray GetRecords(const QString &providerName, qint32 maxRecords, bool encrypted) override
    {
        const TZReply reply = FOwner.Exchange(RecordsRequest(providerName, maxRecords, encrypted));
        RaiseOnStatus(reply);
        return reply.Packet;
    }

    QByteArray CallThenGetRecords(qint32 dispId, QVariantList &args, const QString &providerName, qint32 maxRecords,
                                  bool encrypted) override
    {
        const TZDispSignature &sig = Signature(dispId);
        const TZRequest call = CallRequest(sig, dispId, args);
        const TZRequest read = RecordsRequest(providerName, maxRecords, encrypted);
        const quint32 callId = FOwner.Send(call);
        const quint32 readId = FOwner.Send(read);
        const TZReply callReply = FOwner.Receive(call.Op, callId);
        // Both replies are taken before either is judged, so that a refused
        // call leaves nothing on the connection for the next request.
        const TZReply readReply = FOwner.Receive(read.Op, readId);
        Replied(sig, callReply, args);
        RaiseOnStatus(readReply);
        return readReply.Packet;
    }

private:
    static const TZDispSignature &Signature(qint32 dispId)
    {
        const TZDispSignature *sig = ZFindDispSignature(dispId);
        if (!sig)
            throw EAppServerError(TZReplyStatus::UnknownName,
                                  QStringLiteral("Метод сервера с номером %1 неизвестен").arg(dispId));
        return *sig;
    }

    static TZRequest CallRequest(const TZDispSignature &sig, qint32 dispId, const QVariantList &args)
    {
        TZRequest request;
        request.Op = TZRequestOp::Call;
        request.DispId = dispId;
        request.Args = args;
        const QString error = ZPrepareDispArgs(sig, request.Args);
        if (!error.isEmpty())
            throw EAppServerError(TZReplyStatus::ProtocolError, error);
        return request;
    }

    static TZRequest RecordsRequest(const QString &providerName, qint32 maxRecords, bool encrypted)
    {
        TZRequest request;
        request.Op = TZRequestOp::GetRecords;
        request.ProviderName = providerName;
        request.MaxRecords = maxRecords;
        request.Encrypted = encrypted;
        return request;
    }

    // Checks the reply and copies its out-arguments into args.
    static QVariant Replied(const TZDispSignature &sig, const TZReply &reply, QVariantList &args)
    {
        RaiseOnStatus(reply);
        const QString replyError = ZCheckDispReply(sig, reply.Args, reply.Result);
        if (!replyError.isEmpty())
            throw EAppServerError(TZReplyStatus::ProtocolError, QStringLiteral("Неверный ответ сервера: %1").arg(replyError));
        for (int i = 0; i < sig.Params.size(); ++i) {
            if (sig.Params[i].Dir != TZParamDir::Out)
                continue;
            if (i < args.size())
                args[i] = reply.Args[i];
            else
                args.append(reply.Args[i]);
        }
        return reply.Result;
    }

    TDispatchConnection &FOwner;
};

TDispatchConnection::TDispatchConnection()
    : FServerName(QString::fromLatin1(ZVmSrServerName)), FServerGUID(QString::fromLatin1(ZVmSrServerGUID)),
      FAppServer(std::make_unique<TRemoteAppServer>(*this))
{
}

TDispatchConnection::~TDispatchConnection()
{
    Close();
}

void TDispatchConnection::SetConnected(bool value)
{
    if (value)
        Open();
    else
        Close();
}

QString TDispatchConnection::TargetText() const
{
    return QStringLiteral("%1:%2").arg(TargetHost()).arg(TargetPort());
}

void TDispatchConnection::Open()
{
    if (FConnected)
        return;
    FSocket = std::make_unique<QTcpSocket>();
    FReader = TZFrameReader();
    FSocket->connectToHost(TargetHost(), TargetPort());
    if (!FSocket->waitForConnected(FConnectTimeout)) {
        const QString reason = FSocket->errorString();
        FSocket.reset();
        throw ESocketError(QStringLiteral("Не удалось подключиться к серверу %1: %2").arg(TargetText(), reason));
    }
    // Requests go out at once, not held back until the last is acknowledged.
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FConnected = true;
    TZRequest hello;
    hello.Op = TZRequestOp::Hello;
    hello.ServerName = FServerName;
    hello.ServerGUID = FServerGUID;
    hello.ClientVersion = ClientVersion();
    const TZReply reply = Exchange(hello);
    if (reply.Status != TZReplyStatus::Ok) {
        Close();
        RaiseOnStatus(reply);
    }
}

void TDispatchConnection::Close()
{
    if (!FSocket)
        return;
    if (FConnected && FSocket->state() == QAbstractSocket::ConnectedState) {
        TZRequest bye;
        bye.Op = TZRequestOp::Bye;
        bye.ReqId = FNextReqId++;
        FSocket->write(bye.EncodeFrame());
        FSocket->waitForBytesWritten(1000);
        FSocket->disconnectFromHost();
    }
    FSocket->abort();
    FSocket.reset();
    FConnected = false;
}

IAppServer *TDispatchConnection::AppServer()
{
    return FConnected ? FAppServer.get() : nullptr;
}

void TDispatchConnection::Lost(const QString &reason)
{
    FReader = TZFrameReader();
    FSocket->abort();
    FSocket.reset();
    FConnected = false;
    throw ESocketError(QStringLiteral("Потеряно соединение с сервером %1: %2").arg(TargetText(), reason));
}

TZReply TDispatchConnection::Exchange(const TZRequest &request)
{
    return Receive(request.Op, Send(request));
}

quint32 TDispatchConnection::Send(const TZRequest &request)
{
    if (!FConnected || !FSocket)
        throw ESocketError(QStringLiteral("Нет соединения с сервером"));
    TZRequest numbered = request;
    numbered.ReqId = FNextReqId++;
    QDeadlineTimer deadline(FCallTimeout);
    FSocket->write(numbered.EncodeFrame());
    while (FSocket->bytesToWrite() > 0) {
        if (!FSocket->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            Lost(FSocket->errorString());
    }
    return numbered.ReqId;
}

TZReply TDispatchConnection::Receive(TZRequestOp op, quint32 reqId)
{
    if (!FConnected || !FSocket)
        throw ESocketError(QStringLiteral("Нет соединения с сервером"));
    QDeadlineTimer deadline(FCallTimeout);
    QByteArray payload;
    while (!FReader.Next(payload)) {
        if (FReader.Failed())
            Lost(QStringLiteral("неверная длина ответа"));
        if (FSocket->bytesAvailable() > 0) {
            if (FReader.ReadFrom(*FSocket) < 0)
                Lost(FSocket->errorString());
            continue;
        }
        if (deadline.hasExpired())
            Lost(QStringLiteral("сервер не ответил за отведенное время"));
        const bool begun = FReader.Missing() > 0;
        const qint64 wait = begun ? qMin<qint64>(deadline.remainingTime(), FStallTimeout) : deadline.remainingTime();
        if (!FSocket->waitForReadyRead(int(qMax<qint64>(1, wait)))) {
            if (FSocket->state() != QAbstractSocket::ConnectedState)
                Lost(FSocket->errorString());
            if (deadline.hasExpired())
                Lost(QStringLiteral("сервер не ответил за отведенное время"));
            if (begun)
                Lost(QStringLiteral("сервер перестал передавать ответ"));
        }
    }
    TZReply reply;
    if (!TZReply::Decode(std::move(payload), op, reply))
        Lost(QStringLiteral("неверный формат ответа"));
    // The server answers a request it cannot read with a protocol error
    // and closes the connection.
    if (reply.ReqId != reqId)
        Lost(reply.Status == TZReplyStatus::ProtocolError ? reply.ErrorText : QStringLiteral("неверный формат ответа"));
    return reply;
}

QString TDCOMConnection::TargetHost() const
{
    return FComputerName.isEmpty() ? QStringLiteral("localhost") : FComputerName;
}
