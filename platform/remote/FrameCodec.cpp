#include "platform/remote/FrameCodec.h"
#include "platform/remote/WireCodec.h"
#include <QBuffer>
#include <QtEndian>

namespace {

constexpr quint32 RequestMagic = 0x3151525A; // "ZRQ1"
constexpr quint32 ReplyMagic = 0x3150525A;   // "ZRP1"

bool IsKnownOp(quint8 op)
{
    return op >= quint8(TZRequestOp::Hello) && op <= quint8(TZRequestOp::Bye);
}

bool IsKnownStatus(quint8 status)
{
    return status <= quint8(TZReplyStatus::NotLoggedIn);
}

// A stream over a payload that is read to its end.
class TPayloadReader
{
public:
    explicit TPayloadReader(const QByteArray &payload) : FPayload(payload)
    {
        FBuffer.setBuffer(&FPayload);
        FBuffer.open(QIODevice::ReadOnly);
        FStream.setDevice(&FBuffer);
        ZSetupWireStream(FStream);
    }
    QDataStream &Stream() { return FStream; }
    bool AtCleanEnd() const { return FStream.status() == QDataStream::Ok && FBuffer.atEnd(); }

private:
    QByteArray FPayload;
    QBuffer FBuffer;
    QDataStream FStream;
};

} // namespace

QByteArray TZRequest::Encode() const
{
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    ZSetupWireStream(s);
    s << RequestMagic << ReqId << quint8(Op);
    switch (Op) {
    case TZRequestOp::Hello:
        ZWriteWireString(s, ServerName);
        ZWriteWireString(s, ServerGUID);
        ZWriteWireString(s, ClientVersion);
        break;
    case TZRequestOp::Call:
        s << DispId;
        ZWriteWireValue(s, Args);
        break;
    case TZRequestOp::GetRecords:
        ZWriteWireString(s, ProviderName);
        s << MaxRecords << quint8(Encrypted ? 1 : 0);
        break;
    case TZRequestOp::Bye:
        break;
    }
    if (s.status() != QDataStream::Ok)
        throw EAppServerError(TZReplyStatus::ProtocolError, QStringLiteral("Недопустимый тип значения в вызове сервера"));
    return payload;
}

bool TZRequest::Decode(const QByteArray &payload, TZRequest &request)
{
    request = TZRequest();
    TPayloadReader reader(payload);
    QDataStream &s = reader.Stream();
    quint32 magic = 0;
    quint8 op = 0;
    s >> magic >> request.ReqId >> op;
    if (s.status() != QDataStream::Ok || magic != RequestMagic || !IsKnownOp(op))
        return false;
    request.Op = TZRequestOp(op);
    switch (request.Op) {
    case TZRequestOp::Hello:
        if (!ZReadWireString(s, request.ServerName) || !ZReadWireString(s, request.ServerGUID)
            || !ZReadWireString(s, request.ClientVersion))
            return false;
        break;
    case TZRequestOp::Call: {
        s >> request.DispId;
        QVariant args;
        if (!ZReadWireValue(s, args) || args.typeId() != QMetaType::QVariantList)
            return false;
        request.Args = args.toList();
        break;
    }
    case TZRequestOp::GetRecords: {
        quint8 encrypted = 0;
        if (!ZReadWireString(s, request.ProviderName))
            return false;
        s >> request.MaxRecords >> encrypted;
        if (encrypted > 1)
            return false;
        request.Encrypted = encrypted == 1;
        break;
    }
    case TZRequestOp::Bye:
        break;
    }
    return reader.AtCleanEnd();
}

QByteArray TZReply::Encode(TZRequestOp op) const
{
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    ZSetupWireStream(s);
    s << ReplyMagic << ReqId << quint8(Status);
    ZWriteWireString(s, ErrorText);
    if (Status == TZReplyStatus::Ok) {
        if (op == TZRequestOp::Call) {
            ZWriteWireValue(s, Args);
            ZWriteWireValue(s, Result);
        } else if (op == TZRequestOp::GetRecords) {
            ZWriteWireBytes(s, Packet);
        }
    }
    if (s.status() != QDataStream::Ok)
        throw EAppServerError(TZReplyStatus::ProtocolError, QStringLiteral("Недопустимый тип значения в ответе сервера"));
    return payload;
}

bool TZReply::Decode(const QByteArray &payload, TZRequestOp op, TZReply &reply)
{
    reply = TZReply();
    TPayloadReader reader(payload);
    QDataStream &s = reader.Stream();
    quint32 magic = 0;
    quint8 status = 0;
    s >> magic >> reply.ReqId >> status;
    if (s.status() != QDataStream::Ok || magic != ReplyMagic || !IsKnownStatus(status))
        return false;
    reply.Status = TZReplyStatus(status);
    if (!ZReadWireString(s, reply.ErrorText))
        return false;
    if (reply.Status == TZReplyStatus::Ok) {
        if (op == TZRequestOp::Call) {
            QVariant args;
            if (!ZReadWireValue(s, args) || args.typeId() != QMetaType::QVariantList
                || !ZReadWireValue(s, reply.Result))
                return false;
            reply.Args = args.toList();
        } else if (op == TZRequestOp::GetRecords) {
            if (!ZReadWireBytes(s, reply.Packet))
                return false;
        }
    }
    return reader.AtCleanEnd();
}

QByteArray ZFrame(const QByteArray &payload)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame.append(payload);
    return frame;
}

bool TZFrameReader::Next(QByteArray &payload)
{
    if (FFailed || FBuffer.size() < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(FBuffer.constData());
    if (length > FMaxFrameSize) {
        FFailed = true;
        FBuffer.clear();
        return false;
    }
    if (FBuffer.size() - 4 < qint64(length))
        return false;
    payload = FBuffer.mid(4, length);
    FBuffer.remove(0, 4 + qsizetype(length));
    return true;
}

qint64 TZFrameReader::Missing() const
{
    if (FBuffer.isEmpty())
        return 0;
    if (FBuffer.size() < 4)
        return 4 - FBuffer.size();
    const quint32 length = qFromBigEndian<quint32>(FBuffer.constData());
    return qMax<qint64>(0, 4 + qint64(length) - FBuffer.size());
}
