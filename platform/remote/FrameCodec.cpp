#include "platform/remote/FrameCodec.h"
#include "platform/remote/WireCodec.h"
#include <QBuffer>
#include <QtEndian>

namespace {

constexpr quint32 RequestMagic = 0x3151525A; // "ZRQ1"
constexpr quint32 ReplyMagic = 0x3150525A;   // "ZRP1"
constexpr int FrameHeaderSize = 4;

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
    qint64 Pos() const { return FBuffer.pos(); }
    qint64 BytesLeft() const { return FBuffer.bytesAvailable(); }

private:
    QByteArray FPayload;
    QBuffer FBuffer;
    QDataStream FStream;
};

// A frame written in place, its length prefix filled in at the end; room
// for sizeHint payload bytes is taken at once. following: payload bytes
// that are to be sent after the frame's own.
template <class TWrite>
QByteArray BuildFrame(qsizetype sizeHint, TWrite write, qsizetype following = 0)
{
    QByteArray frame;
    frame.reserve(FrameHeaderSize + 256 + sizeHint);
    {
        QBuffer buffer(&frame);
        buffer.open(QIODevice::WriteOnly);
        QDataStream s(&buffer);
        ZSetupWireStream(s);
        s << quint32(0);
        write(s);
    }
    qToBigEndian<quint32>(quint32(frame.size() - FrameHeaderSize + following), frame.data());
    return frame;
}

} // namespace

QByteArray TZRequest::Encode() const
{
    return EncodeFrame().remove(0, FrameHeaderSize);
}

QByteArray TZRequest::EncodeFrame() const
{
    return BuildFrame(0, [this](QDataStream &s) {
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
            throw EAppServerError(TZReplyStatus::ProtocolError,
                                  QStringLiteral("Недопустимый тип значения в вызове сервера"));
    });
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

// The frame of the reply; the packet of a GET_RECORDS reply is only
// announced (its bytes are to follow) unless withPacket.
QByteArray TZReply::EncodeHead(TZRequestOp op, bool withPacket) const
{
    const qsizetype packetBytes = withPacket ? Packet.size() : 0;
    return BuildFrame(packetBytes, [&](QDataStream &s) {
        s << ReplyMagic << ReqId << quint8(Status);
        ZWriteWireString(s, ErrorText);
        if (Status == TZReplyStatus::Ok) {
            if (op == TZRequestOp::Call) {
                ZWriteWireValue(s, Args);
                ZWriteWireValue(s, Result);
            } else if (op == TZRequestOp::GetRecords) {
                ZWriteWireBytesLength(s, Packet);
                if (withPacket)
                    s.writeRawData(Packet.constData(), int(Packet.size()));
            }
        }
        if (s.status() != QDataStream::Ok)
            throw EAppServerError(TZReplyStatus::ProtocolError,
                                  QStringLiteral("Недопустимый тип значения в ответе сервера"));
    }, withPacket ? 0 : Packet.size());
}

QByteArray TZReply::Encode(TZRequestOp op) const
{
    return EncodeHead(op, true).remove(0, FrameHeaderSize);
}

QByteArrayList TZReply::EncodeFrame(TZRequestOp op) const
{
    if (op != TZRequestOp::GetRecords || Status != TZReplyStatus::Ok || Packet.isEmpty())
        return {EncodeHead(op, true)};
    return {EncodeHead(op, false), Packet};
}

bool TZReply::Decode(QByteArray payload, TZRequestOp op, TZReply &reply)
{
    reply = TZReply();
    qint64 packetAt = -1;
    {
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
                quint32 length = 0;
                s >> length;
                if (s.status() != QDataStream::Ok)
                    return false;
                if (length == 0)
                    reply.Packet = QByteArray("");
                else if (length != ZWireNullLength && qint64(length) == reader.BytesLeft())
                    packetAt = reader.Pos();
                else if (length != ZWireNullLength)
                    return false;
            }
        }
        if (packetAt < 0)
            return reader.AtCleanEnd();
    }
    // The packet is the payload's tail: dropping the head of a byte array
    // nobody else holds moves no bytes.
    reply.Packet = std::move(payload.remove(0, packetAt));
    return true;
}

QByteArray ZFrame(const QByteArray &payload)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame.append(payload);
    return frame;
}

void TZFrameReader::Append(const QByteArray &bytes)
{
    const char *from = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0 && !FFailed) {
        char *at = nullptr;
        const qint64 count = Room(left, at);
        if (count > 0)
            memcpy(at, from, size_t(count));
        Took(count);
        from += count;
        left -= count;
    }
}

qint64 TZFrameReader::ReadFrom(QIODevice &device, qint64 maxBytes)
{
    qint64 total = 0;
    while (!FFailed && total < maxBytes) {
        const qint64 available = device.bytesAvailable();
        if (available <= 0)
            break;
        char *at = nullptr;
        const qint64 room = Room(qMin(available, maxBytes - total), at);
        const qint64 got = room > 0 ? device.read(at, room) : 0;
        if (got < 0)
            return -1;
        Took(got);
        total += got;
        if (got == 0 || (FHeaderHave == 0 && FPayloadHave == 0))
            break; // a frame is complete: the next one's limit may differ
    }
    return total;
}

qint64 TZFrameReader::Room(qint64 count, char *&at)
{
    if (FHeaderHave < FrameHeaderSize) {
        at = FHeader + FHeaderHave;
        return qMin<qint64>(count, FrameHeaderSize - FHeaderHave);
    }
    // The payload grows with the bytes that come, not with the length the
    // peer announced.
    const qint64 take = qMin<qint64>(count, qint64(FLength) - FPayloadHave);
    if (FPayload.size() < FPayloadHave + take)
        FPayload.resize(FPayloadHave + take);
    at = FPayload.data() + FPayloadHave;
    return take;
}

void TZFrameReader::Took(qint64 count)
{
    if (FHeaderHave < FrameHeaderSize) {
        FHeaderHave += int(count);
        if (FHeaderHave < FrameHeaderSize)
            return;
        FLength = qFromBigEndian<quint32>(FHeader);
        if (FLength > FMaxFrameSize) {
            FFailed = true;
            FComplete.clear();
            return;
        }
        FPayload = QByteArray();
        FPayloadHave = 0;
    } else {
        FPayloadHave += count;
    }
    if (FPayloadHave < qint64(FLength))
        return;
    FPayload.resize(FLength);
    if (FLength == 0)
        FPayload = QByteArray("");
    FComplete.enqueue(std::move(FPayload));
    FPayload = QByteArray();
    FHeaderHave = 0;
    FPayloadHave = 0;
}

bool TZFrameReader::Next(QByteArray &payload)
{
    if (FFailed || FComplete.isEmpty())
        return false;
    payload = FComplete.dequeue();
    return true;
}

qint64 TZFrameReader::Missing() const
{
    if (FHeaderHave < FrameHeaderSize)
        return FHeaderHave == 0 ? 0 : FrameHeaderSize - FHeaderHave;
    return qint64(FLength) - FPayloadHave;
}
