#pragma once
// Frames between the client and the application server: a 32-bit
// big-endian payload length, then one payload. A request is HELLO, CALL,
// GET_RECORDS or BYE; every request but BYE gets one reply with a status.
#include "platform/core/SysUtils.h"
#include <QByteArray>
#include <QByteArrayList>
#include <QIODevice>
#include <QQueue>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <limits>

constexpr quint32 ZMaxFrameSize = 64u * 1024u * 1024u;

// The server's class, named by the client on connecting.
inline constexpr char ZVmSrServerName[] = "VmSr6JD.VmServer6JD";
inline constexpr char ZVmSrServerGUID[] = "{4E2B5F1A-7C3D-4B8E-9A61-0D5C2E7F3B94}";

enum class TZRequestOp : quint8 {
    Hello = 1,
    Call = 2,
    GetRecords = 3,
    Bye = 4,
};

enum class TZReplyStatus : quint8 {
    Ok = 0,
    ServerException = 1, // the server's own error, with its text
    ProtocolError = 2,   // a request the server could not accept as sent
    UnknownName = 3,     // an unknown DispID or provider
    NotLoggedIn = 4,
};

struct TZRequest
{
    quint32 ReqId = 0;
    TZRequestOp Op = TZRequestOp::Bye;
    // HELLO
    QString ServerName;
    QString ServerGUID;
    QString ClientVersion;
    // CALL
    qint32 DispId = 0;
    QVariantList Args;
    // GET_RECORDS
    QString ProviderName;
    qint32 MaxRecords = -1;
    bool Encrypted = false;

    QByteArray Encode() const;
    // The whole frame, length prefix included.
    QByteArray EncodeFrame() const;
    // The same in parts to be sent one after the other: large byte arrays
    // among the arguments go out as they are, without a copy.
    QByteArrayList EncodeFrameParts() const;
    // False for anything but one complete, well-formed request.
    static bool Decode(const QByteArray &payload, TZRequest &request);
};

struct TZReply
{
    quint32 ReqId = 0;
    TZReplyStatus Status = TZReplyStatus::Ok;
    QString ErrorText;
    // Body of an OK reply to CALL or GET_RECORDS.
    QVariantList Args;
    QVariant Result;
    QByteArray Packet;

    QByteArray Encode(TZRequestOp op) const;
    // The whole frame, length prefix included, in parts to be sent one
    // after the other: a data packet and other large byte arrays go out as
    // they are, without a copy.
    QByteArrayList EncodeFrame(TZRequestOp op) const;
    // Takes the payload over: the data packet of a GET_RECORDS reply is
    // handed out without a copy.
    static bool Decode(QByteArray payload, TZRequestOp op, TZReply &reply);
};

// The length prefix for a payload.
QByteArray ZFrame(const QByteArray &payload);

// Collects incoming bytes and hands out complete payloads. A length above
// the limit makes the reader fail for good: the stream cannot be resynced.
// Each payload is filled in place as its bytes come, so a large frame is
// copied once, from the device into the payload.
class TZFrameReader
{
public:
    explicit TZFrameReader(quint32 maxFrameSize = ZMaxFrameSize) : FMaxFrameSize(maxFrameSize) {}

    void Append(const QByteArray &bytes);
    // Reads at most maxBytes from the device, and never beyond the end of
    // the frame begun, so that the limit in force applies to the next
    // frame's length. Returns the bytes read, -1 on a device error.
    qint64 ReadFrom(QIODevice &device, qint64 maxBytes = std::numeric_limits<qint64>::max());
    // Puts at most count bytes at at; returns how many, -1 on a failure.
    using TZReadBytes = std::function<qint64(char *at, qint64 count)>;
    // Reads straight into the frame's place, offering each read at most
    // step bytes and never beyond the end of the frame begun, until a read
    // brings fewer bytes than offered, a frame completes or maxBytes have
    // come. The payload grows with the bytes that come, by at most step
    // ahead of them. Returns the bytes read, -1 on a failure.
    qint64 ReadWith(const TZReadBytes &read, qint64 step, qint64 maxBytes = std::numeric_limits<qint64>::max());
    // A frame announced longer than this fails the reader before its bytes
    // are kept.
    void SetMaxFrameSize(quint32 maxFrameSize) { FMaxFrameSize = maxFrameSize; }
    // The next complete payload, if any; false also after a failure.
    bool Next(QByteArray &payload);
    // Offers a payload taken from Next, once read, to hold a later frame of
    // a like size: its memory is used again if nobody holds it by then, so
    // that a run of like replies does not allocate and fault in fresh
    // memory for each.
    void Recycle(const QByteArray &payload) { FSpare = payload; }
    bool Failed() const { return FFailed; }
    // Bytes still expected for the frame begun, 0 when none is begun.
    qint64 Missing() const;
    // The length of the frame begun, once its length is read; else 0.
    quint32 Announced() const { return FHeaderHave == int(sizeof(FHeader)) ? FLength : 0; }

private:
    // Room for up to count bytes of the frame begun: the header's or the
    // payload's. Returns where to put them and how many fit.
    qint64 Room(qint64 count, char *&at);
    // Counts bytes put at Room's place; completes the header or the frame.
    void Took(qint64 count);
    // An empty payload for a frame of length bytes, on the recycled memory
    // when it is free and not far larger.
    QByteArray NewPayload(quint32 length);

    char FHeader[4] = {};
    int FHeaderHave = 0;
    quint32 FLength = 0;
    QByteArray FPayload;
    qint64 FPayloadHave = 0;
    QByteArray FSpare;
    QQueue<QByteArray> FComplete;
    quint32 FMaxFrameSize;
    bool FFailed = false;
};

// A call refused by the server or a reply that breaks the protocol. The
// server's own errors come with its text as the message.
class EAppServerError : public Exception
{
public:
    EAppServerError(TZReplyStatus status, const QString &message) : Exception(message), FStatus(status) {}
    TZReplyStatus Status() const { return FStatus; }

private:
    TZReplyStatus FStatus;
};
