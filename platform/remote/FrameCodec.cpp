/*
 * Encodes requests and replies into length-prefixed frames, decodes their payloads, and
 * reassembles frames from a byte stream. A frame is a 4-byte big-endian payload length followed by
 * the payload, which starts with a magic number, the request id and the operation or status.
 * TFrameBuilder writes a frame through a QDataStream and splits it into parts so that large byte
 * arrays are sent without copying. TPayloadReader reads a payload, and the decoders require it to
 * be consumed exactly. TZFrameReader takes bytes in pieces of any size, queues each complete
 * payload for Next, and fails on a frame longer than its limit.
 */
#include "platform/remote/FrameCodec.h"
#include "platform/remote/WireCodec.h"
#include <QBuffer>
#include <QtEndian>
#include <utility>

namespace {

constexpr quint32 RequestMagic = 0x3151525A; // "ZRQ1"
constexpr quint32 ReplyMagic = 0x3150525A;   // "ZRP1"
// Size of the big-endian length prefix that starts every frame; the length it holds counts only
// the bytes after it.
constexpr int FrameHeaderSize = 4;

// Any value from Hello to Bye inclusive is accepted as an operation.
bool IsKnownOp(quint8 op)
{
    return op >= quint8(TZRequestOp::Hello) && op <= quint8(TZRequestOp::Bye);
}

// Values from 0 up to NotLoggedIn are accepted; anything above is rejected before the cast to
// TZReplyStatus.
bool IsKnownStatus(quint8 status)
{
    return status <= quint8(TZReplyStatus::NotLoggedIn);
}

// A stream over a payload that is read to its end.
class TPayloadReader
{
public:
    // The reader holds its own copy of the payload, sharing its data with the caller's array for
    // as long as the reader lives.
    explicit TPayloadReader(const QByteArray &payload) : FPayload(payload)
    {
        FBuffer.setBuffer(&FPayload);
        FBuffer.open(QIODevice::ReadOnly);
        FStream.setDevice(&FBuffer);
        ZSetupWireStream(FStream);
    }
    QDataStream &Stream() { return FStream; }
    // True only when no read failed and every byte was consumed, so trailing bytes make a decode
    // fail.
    bool AtCleanEnd() const { return FStream.status() == QDataStream::Ok && FBuffer.atEnd(); }
    qint64 Pos() const { return FBuffer.pos(); }
    qint64 BytesLeft() const { return FBuffer.bytesAvailable(); }

private:
    QByteArray FPayload;
    QBuffer FBuffer;
    QDataStream FStream;
};

// Byte arrays at least this long travel as frame parts of their own.
constexpr qsizetype SeparateBytes = 64 * 1024;

// A frame written in place, its length prefix filled in at the end. Large
// byte arrays become parts of their own, sent after the bytes before them
// without being copied.
class TFrameBuilder
{
public:
    // Writes four zero bytes as a placeholder for the length, which Parts fills in once every part
    // is known.
    TFrameBuilder()
    {
        FCurrent.reserve(FrameHeaderSize + 256);
        FBuffer.setBuffer(&FCurrent);
        FBuffer.open(QIODevice::WriteOnly);
        FStream.setDevice(&FBuffer);
        ZSetupWireStream(FStream);
        FStream << quint32(0);
    }

    QDataStream &Stream() { return FStream; }

    // The bytes of an array whose length is written.
    void PutBytes(const QByteArray &bytes)
    {
        // A small array is copied into the current part. A large one closes the current part and
        // becomes a part of its own, and writing resumes at offset 0 of FCurrent. FBuffer still
        // points at FCurrent, which now holds an empty array.
        if (bytes.size() < SeparateBytes) {
            FStream.writeRawData(bytes.constData(), int(bytes.size()));
            return;
        }
        FParts.append(std::exchange(FCurrent, QByteArray()));
        FParts.append(bytes);
        FBuffer.seek(0);
    }

    // Lets the wire writer route the contents of each byte array through PutBytes; the lambda
    // holds this, so it must not outlive the builder.
    TZWireBytesSink Sink()
    {
        return [this](const QByteArray &bytes) { PutBytes(bytes); };
    }

    // Closes the buffer, adds the last part unless it is empty, and writes the total size minus
    // the prefix into the first part, which always begins with the placeholder. Example: a
    // 100-byte head, a 70000-byte array and a 20-byte tail give three parts and a length of 70116.
    QByteArrayList Parts()
    {
        FBuffer.close();
        if (!FCurrent.isEmpty())
            FParts.append(std::exchange(FCurrent, QByteArray()));
        qsizetype total = 0;
        for (const QByteArray &part : std::as_const(FParts))
            total += part.size();
        qToBigEndian<quint32>(quint32(total - FrameHeaderSize), FParts.first().data());
        return FParts;
    }

private:
    QByteArray FCurrent;
    QBuffer FBuffer;
    QDataStream FStream;
    QByteArrayList FParts;
};

// Runs the writer on a fresh builder and returns its parts; an exception from the writer
// propagates and the frame is discarded.
template <class TWrite>
QByteArrayList BuildFrame(TWrite write)
{
    TFrameBuilder builder;
    write(builder);
    return builder.Parts();
}

} // namespace

// The payload alone: the frame joined into one array with its length prefix cut off.
QByteArray TZRequest::Encode() const
{
    return EncodeFrame().remove(0, FrameHeaderSize);
}

QByteArray TZRequest::EncodeFrame() const
{
    return EncodeFrameParts().join();
}

// What follows magic, id and op depends on the op. In a Call the arguments pass through the
// builder's sink, so large byte arrays among them become separate parts. A stream error after
// writing is thrown as a ProtocolError.
QByteArrayList TZRequest::EncodeFrameParts() const
{
    return BuildFrame([this](TFrameBuilder &frame) {
        QDataStream &s = frame.Stream();
        s << RequestMagic << ReqId << quint8(Op);
        switch (Op) {
        case TZRequestOp::Hello:
            ZWriteWireString(s, ServerName);
            ZWriteWireString(s, ServerGUID);
            ZWriteWireString(s, ClientVersion);
            break;
        case TZRequestOp::Call:
            s << DispId;
            ZWriteWireValue(s, Args, frame.Sink());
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

// Resets the request first, so that a failed decode leaves no fields from an earlier one. Fields
// are read in the order EncodeFrameParts writes them, and the payload must end exactly where the
// last field does.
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
        // The arguments must decode as a list; any other wire value is rejected.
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
        // Only 0 and 1 are valid values of the flag.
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
    return EncodeFrame(op).join().remove(0, FrameHeaderSize);
}

// The error text is always written; a body follows only for Ok, and its shape depends on the op of
// the request being answered, which the reply itself does not carry. A GetRecords packet is a
// length followed by its bytes through PutBytes, so a large packet becomes a part of its own; a
// null packet gets its length but no bytes.
QByteArrayList TZReply::EncodeFrame(TZRequestOp op) const
{
    return BuildFrame([&](TFrameBuilder &frame) {
        QDataStream &s = frame.Stream();
        s << ReplyMagic << ReqId << quint8(Status);
        ZWriteWireString(s, ErrorText);
        if (Status == TZReplyStatus::Ok) {
            if (op == TZRequestOp::Call) {
                ZWriteWireValue(s, Args, frame.Sink());
                ZWriteWireValue(s, Result, frame.Sink());
            } else if (op == TZRequestOp::GetRecords) {
                ZWriteWireBytesLength(s, Packet);
                if (!Packet.isNull())
                    frame.PutBytes(Packet);
            }
        }
        if (s.status() != QDataStream::Ok)
            throw EAppServerError(TZReplyStatus::ProtocolError,
                                  QStringLiteral("Недопустимый тип значения в ответе сервера"));
    });
}

// The caller must pass the op of the matching request. A Call body is the argument list and then
// the result. A packet length of 0 gives an empty non-null packet, and the null length leaves the
// packet null. Any other length must equal the bytes left, and the packet is then taken as the
// payload's tail instead of being read.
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
        // When the packet is the tail, the clean-end check is skipped, since those bytes were
        // never read.
        if (packetAt < 0)
            return reader.AtCleanEnd();
    }
    // The packet is the payload's tail: dropping the head of a byte array
    // nobody else holds moves no bytes.
    reply.Packet = std::move(payload.remove(0, packetAt));
    return true;
}

// Prefixes a payload with its length as 4 big-endian bytes, the same layout TFrameBuilder
// produces.
QByteArray ZFrame(const QByteArray &payload)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame.append(payload);
    return frame;
}

// Copies bytes in the steps Room offers: first up to the missing prefix bytes, then up to the rest
// of the current payload. One call can therefore complete several frames. After a failure, the
// remaining bytes are dropped.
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

// Reads in steps of what the device reports available, up to maxBytes; returns the bytes read, or
// -1 on a read error.
qint64 TZFrameReader::ReadFrom(QIODevice &device, qint64 maxBytes)
{
    const qint64 available = device.bytesAvailable();
    if (available <= 0)
        return 0;
    return ReadWith([&device](char *at, qint64 count) { return device.read(at, count); }, available, maxBytes);
}

// Each step asks Room for space, reads into it and reports the count to Took. The loop stops on
// failure, at maxBytes, on a short read, or just after a frame completes.
qint64 TZFrameReader::ReadWith(const TZReadBytes &read, qint64 step, qint64 maxBytes)
{
    qint64 total = 0;
    while (!FFailed && total < maxBytes) {
        char *at = nullptr;
        const qint64 room = Room(qMin(step, maxBytes - total), at);
        const qint64 got = read(at, room);
        if (got < 0)
            return -1;
        Took(got);
        total += got;
        if (got < room || (FHeaderHave == 0 && FPayloadHave == 0))
            break; // drained, or a frame is complete: the next one's limit may differ
    }
    return total;
}

// Returns how many of count bytes the current frame can take and where they go, so a step never
// spans prefix and payload. Example for a 1000000-byte frame read 4096 bytes at a time: the buffer
// grows to 4096, 8192, 16384, then doubles, never past the length.
qint64 TZFrameReader::Room(qint64 count, char *&at)
{
    if (FHeaderHave < FrameHeaderSize) {
        at = FHeader + FHeaderHave;
        return qMin<qint64>(count, FrameHeaderSize - FHeaderHave);
    }
    // The payload grows with the bytes that come, not with the length the
    // peer announced: at most to twice what has come, so that a large
    // frame is not moved at every read.
    const qint64 take = qMin<qint64>(count, qint64(FLength) - FPayloadHave);
    if (FPayload.size() < FPayloadHave + take)
        FPayload.resize(qMin<qint64>(FLength, qMax(FPayloadHave + take, 2 * FPayload.size())));
    at = FPayload.data() + FPayloadHave;
    return take;
}

// Once all 4 prefix bytes are in, the length is checked against FMaxFrameSize, and a longer frame
// fails the reader and drops queued frames. A complete payload is trimmed to its length and
// queued, and the state is reset for the next prefix. A zero-length frame is queued as soon as its
// prefix is complete, as an empty non-null array.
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
        FPayload = NewPayload(FLength);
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

// Reuses FSpare only when nothing else shares it and its capacity is at most twice the length;
// otherwise a new empty array is returned, which grows in Room. Example: a spare with 1 MiB
// capacity is kept for a 600 KiB frame but not for a 400 KiB one.
QByteArray TZFrameReader::NewPayload(quint32 length)
{
    QByteArray spare = std::exchange(FSpare, QByteArray());
    if (!spare.isDetached() || spare.capacity() / 2 > qsizetype(length))
        return QByteArray();
    spare.resize(0); // keeps the memory
    return spare;
}

// After a failure no frame is returned.
bool TZFrameReader::Next(QByteArray &payload)
{
    if (FFailed || FComplete.isEmpty())
        return false;
    payload = FComplete.dequeue();
    return true;
}

// Bytes still needed: 0 between frames, the rest of the prefix while it is partial, otherwise the
// rest of the payload.
qint64 TZFrameReader::Missing() const
{
    if (FHeaderHave < FrameHeaderSize)
        return FHeaderHave == 0 ? 0 : FrameHeaderSize - FHeaderHave;
    return qint64(FLength) - FPayloadHave;
}
