/*
 * Carries the application server's calls over the frame protocol: TRemoteAppServer turns each
 * IAppServer call into TZRequest values and hands them to its owning TDispatchConnection, which
 * numbers and writes them through TZTcpStream and reads the replies back through TZFrameReader.
 * Replies must come back in the order the requests were sent, and each one is checked against the
 * id Send returned. Open has to succeed first, because Send and Receive raise while not connected.
 * Any transport failure or garbled reply goes through Lost, which drops the socket and the reader
 * before it raises, so the next Open starts from a clean stream.
 */
#include "platform/remote/TSocketConnection.h"
#include "platform/core/SysUtils.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/TZTcpStream.h"
#include <QDeadlineTimer>

namespace {

// The most bytes of a reply taken from the kernel at once; a reply's
// buffer grows by at most this much ahead of the bytes that came.
constexpr qint64 ReadStep = 1024 * 1024;

QString ClientVersion()
{
    // Four dotted parts taken from the build's version macros, sent in HELLO.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VM_VERSION_MAJOR)
        .arg(VM_VERSION_MINOR)
        .arg(VM_VERSION_RELEASE)
        .arg(VM_VERSION_BUILD);
}

QString StatusText(const TZReply &reply)
{
    // ServerException and UnknownName keep the server's own text; a protocol error gets a prefix;
    // NotLoggedIn supplies a default text when the server sent none.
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
    // Reached only for a status value outside the enum.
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
    // Holds a reference to the connection that owns it, which lives exactly as long as the
    // connection does.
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
        // The loop keeps up to depth calls on the way and tops the count back up after each reply.
        // With depth 3, three calls go out; once the first reply is taken and onReply returns
        // true, one more goes out. A depth of 0 or less still sends one at a time. After a stop,
        // the loop goes on only to drain the ids still in sent.
        while (goOn || !sent.isEmpty()) {
            while (goOn && sent.size() < qMax(1, depth))
                sent.append(FOwner.Send(request));
            const TZReply reply = FOwner.Receive(request.Op, sent.takeFirst());
            // Replies to calls sent before the stop are read only to keep the connection in step;
            // their contents are dropped.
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
        // A GetRecords reply is decoded from the payload it takes over, so the packet returned
        // shares the received bytes.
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
        // Both requests go into one write and get consecutive ids.
        const QList<quint32> ids = FOwner.Send({call, read});
        const TZReply callReply = FOwner.Receive(call.Op, ids[0]);
        // Both replies are taken before either is judged, so that a refused
        // call leaves nothing on the connection for the next request.
        const TZReply readReply = FOwner.Receive(read.Op, ids[1]);
        // The call's status is judged before the read's, so a refused call raises its own error
        // even when the read failed too.
        Replied(sig, callReply, args);
        RaiseOnStatus(readReply);
        return readReply.Packet;
    }

private:
    static const TZDispSignature &Signature(qint32 dispId)
    {
        // An unknown number raises before anything is written, so the connection is left
        // untouched.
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
        // The arguments are prepared on the request's copy, so the caller's list stays as it was;
        // a non-empty error refuses the call before it is sent.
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
            throw EAppServerError(TZReplyStatus::ProtocolError,
                                  QStringLiteral("Неверный ответ сервера: %1").arg(replyError));
        // Only parameters marked Out are written back. A shorter args list is extended, so every
        // out position exists afterwards.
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

// The name and GUID start as the built-in server class; the setters can change them before Open.
TDispatchConnection::TDispatchConnection()
    : FServerName(QString::fromLatin1(ZVmSrServerName)),
      FServerGUID(QString::fromLatin1(ZVmSrServerGUID)),
      FAppServer(std::make_unique<TRemoteAppServer>(*this))
{}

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
    // Opening a connection that is already open does nothing.
    if (FConnected)
        return;
    FSocket = std::make_unique<TZTcpStream>();
    // A fresh reader drops any bytes left over from an earlier connection.
    FReader = TZFrameReader();
    if (!FSocket->Connect(TargetHost(), TargetPort(), FConnectTimeout)) {
        const QString reason = FSocket->ErrorString();
        FSocket.reset();
        throw ESocketError(QStringLiteral("Не удалось подключиться к серверу %1: %2").arg(TargetText(), reason));
    }
    // Set before the HELLO exchange, because Send and Receive refuse to work while not connected.
    FConnected = true;
    TZRequest hello;
    hello.Op = TZRequestOp::Hello;
    hello.ServerName = FServerName;
    hello.ServerGUID = FServerGUID;
    hello.ClientVersion = ClientVersion();
    const TZReply reply = Exchange(hello);
    if (reply.Status != TZReplyStatus::Ok) {
        // Close sends BYE and drops the socket before the refusal is raised, so a refused HELLO
        // leaves the connection closed.
        Close();
        RaiseOnStatus(reply);
    }
}

void TDispatchConnection::Close()
{
    // Without a socket there is nothing to close; after Lost no BYE is sent.
    if (!FSocket)
        return;
    if (FConnected) {
        TZRequest bye;
        bye.Op = TZRequestOp::Bye;
        bye.ReqId = FNextReqId++;
        // BYE gets no reply, so none is awaited, and the write is bounded by one second.
        FSocket->WriteAll(bye.EncodeFrameParts(), QDeadlineTimer(1000)); // a server already gone changes nothing
    }
    FSocket.reset();
    FReader = TZFrameReader();
    FConnected = false;
}

IAppServer *TDispatchConnection::AppServer()
{
    // Hands out the dispatch interface only while connected, so callers get nullptr rather than a
    // server that cannot send.
    return FConnected ? FAppServer.get() : nullptr;
}

void TDispatchConnection::Lost(const QString &reason)
{
    // Resets come before the throw, so the connection reads as closed to whoever catches it.
    FReader = TZFrameReader();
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
    return Send(QList<TZRequest>{request}).first();
}

// One write for all of them, so that the server takes them together.
QList<quint32> TDispatchConnection::Send(const QList<TZRequest> &requests)
{
    if (!FConnected || !FSocket)
        throw ESocketError(QStringLiteral("Нет соединения с сервером"));
    QList<quint32> ids;
    QByteArrayList parts;
    // Each request is taken by value, so it can be numbered without touching the caller's list;
    // ids are handed out in sending order.
    for (TZRequest numbered : requests) {
        numbered.ReqId = FNextReqId++;
        parts += numbered.EncodeFrameParts();
        ids.append(numbered.ReqId);
    }
    // A failed or timed-out write counts as a lost connection.
    if (!FSocket->WriteAll(parts, QDeadlineTimer(FCallTimeout)))
        Lost(FSocket->ErrorString());
    return ids;
}

bool TDispatchConnection::ReadReplies()
{
    bool closed = false;
    const qint64 got = FReader.ReadWith(
        [this, &closed](char *at, qint64 count) -> qint64 {
            qint64 n = 0;
            switch (FSocket->Read(at, count, n)) {
            case TZTcpStream::TZReadResult::Data:
                return n;
            case TZTcpStream::TZReadResult::NoneYet:
                return 0;
            case TZTcpStream::TZReadResult::Closed:
                closed = true;
                return 0;
            case TZTcpStream::TZReadResult::Failed:
                break;
            }
            return -1;
        },
        ReadStep);
    // Bytes that came before a close are still kept. The next call, finding the close with nothing
    // new, loses the connection.
    if (got < 0 || (closed && got == 0))
        Lost(FSocket->ErrorString());
    return got > 0;
}

TZReply TDispatchConnection::Receive(TZRequestOp op, quint32 reqId)
{
    if (!FConnected || !FSocket)
        throw ESocketError(QStringLiteral("Нет соединения с сервером"));
    // A single deadline covers the whole reply, however many reads and waits it takes.
    QDeadlineTimer deadline(FCallTimeout);
    QByteArray payload;
    while (!FReader.Next(payload)) {
        if (FReader.Failed())
            Lost(QStringLiteral("неверная длина ответа"));
        if (ReadReplies())
            continue;
        if (deadline.hasExpired())
            Lost(QStringLiteral("сервер не ответил за отведенное время"));
        const bool begun = FReader.Missing() > 0;
        // Before a reply begins, the wait may use all the time left; once a frame has begun, a gap
        // is limited to the stall timeout. With the defaults, the server may think for up to 30
        // minutes, but 60 seconds of silence mid-reply ends the call. The wait is at least 1 ms,
        // so poll is never asked to return at once.
        const qint64 wait = begun ? qMin<qint64>(deadline.remainingTime(), FStallTimeout) : deadline.remainingTime();
        if (!FSocket->WaitReadable(qMax<qint64>(1, wait))) {
            if (deadline.hasExpired())
                Lost(QStringLiteral("сервер не ответил за отведенное время"));
            // When a wait fails while the deadline has not passed and no frame has begun, the loop
            // simply reads and waits again.
            if (begun)
                Lost(QStringLiteral("сервер перестал передавать ответ"));
        }
    }
    TZReply reply;
    // A data packet takes the payload over; any other reply is copied out
    // of it, and its memory serves the next reply.
    const bool keepsPayload = op == TZRequestOp::GetRecords;
    const bool decoded =
        keepsPayload ? TZReply::Decode(std::move(payload), op, reply) : TZReply::Decode(payload, op, reply);
    if (!decoded)
        Lost(QStringLiteral("неверный формат ответа"));
    if (!keepsPayload)
        FReader.Recycle(payload);
    // The server answers a request it cannot read with a protocol error
    // and closes the connection.
    if (reply.ReqId != reqId)
        Lost(reply.Status == TZReplyStatus::ProtocolError ? reply.ErrorText : QStringLiteral("неверный формат ответа"));
    return reply;
}

QString TDCOMConnection::TargetHost() const
{
    // An empty computer name means this machine.
    return FComputerName.isEmpty() ? QStringLiteral("localhost") : FComputerName;
}
