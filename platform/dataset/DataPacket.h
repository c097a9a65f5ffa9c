#pragma once
// Data packets (the rows of a provider) and change packets (the net changes
// of a client dataset) as they travel between the client and the server.
//
// Both are little-endian streams laid out as QDataStream (Qt_6_4, double
// precision) writes them:
//
//   DataPacket  := magic "ZDP1" (quint32 0x3150445A)  version:quint16 = 1
//                  flags:quint16 (bit 0: field descriptions only)
//                  fieldCount:quint16  FieldDesc[fieldCount]
//                  rowCount:qint32     Row[rowCount]
//   FieldDesc   := name:QString  type:quint8  size:qint32  attrs:quint8
//   Row         := null bits (ceil(fieldCount / 8) bytes, bit i = field i
//                  is null, LSB first), then every non-null value in field
//                  order: SmallInt qint16 | Integer qint32 | LargeInt qint64
//                  | Boolean quint8 | Float double | String QString (UTF-16)
//                  | Blob QByteArray | DateTime double (days since 30.12.1899)
//
//   DeltaPacket := magic "ZDD1" (quint32 0x3144445A)  version:quint16 = 1
//                  flags:quint16 = 0  fieldCount:quint16  FieldDesc[...]
//                  changeCount:qint32  Change[changeCount]
//   Change      := kind:quint8 (1 insert, 2 modify, 3 delete)
//                  [orig:Row]            modify and delete: values as fetched
//                  [mask cur:Row]        insert and modify: changed-field bits
//                                        (same layout as null bits), then
//                                        every current value
//
// Every reader treats the bytes as hostile: each length is checked before
// it is used, and anything malformed raises EDatabaseError.
#include "platform/core/SysUtils.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

enum TFieldType : quint8 {
    ftUnknown = 0,
    ftSmallint = 1,
    ftInteger = 2,
    ftLargeint = 3,
    ftBoolean = 4,
    ftFloat = 5,
    ftString = 6,
    ftBlob = 7,
    ftDateTime = 8,
};

// Field attributes carried by a packet column.
enum TPacketFieldAttr : quint8 {
    pfaKey = 0x01,      // part of the provider's key
    pfaRequired = 0x02, // may not be null
};

struct TPacketField
{
    QString Name;
    TFieldType DataType = ftUnknown;
    qint32 Size = 0; // characters for ftString, else 0
    quint8 Attrs = 0;

    friend bool operator==(const TPacketField &, const TPacketField &) = default;
};

// The index of the first field of the name, without regard to case; -1
// when none has it.
int PacketFieldIndex(const QList<TPacketField> &fields, const QString &name);

// The one text of every malformed packet.
QString PacketFormatErrorText();
[[noreturn]] void RaisePacketFormatError();

// A value of a packet column as a QVariant: int for SmallInt and Integer,
// qint64, bool, double for Float and DateTime, QString, QByteArray; null as
// QVariant(). Converts a caller's value to the column's type; a value that
// does not convert raises EDatabaseError.
QVariant PacketValue(TFieldType type, const QVariant &value);

// UTF-16LE text inside a packet; it may lie at an odd address, so it is
// only ever copied out byte-wise.
struct TPacketText
{
    const uchar *Data = nullptr;
    qsizetype Length = 0; // characters

    QString ToString() const;
    void CopyTo(char16_t *out) const;
};

// Bounds-checked reader of packet bytes; every overrun raises the packet
// format error. The views it returns point into the packet, which it holds.
class TPacketReader
{
public:
    explicit TPacketReader(const QByteArray &bytes);

    quint8 ReadUInt8();
    quint16 ReadUInt16();
    qint16 ReadInt16();
    quint32 ReadUInt32();
    qint32 ReadInt32();
    qint64 ReadInt64();
    double ReadDouble();
    TPacketText ReadString();
    QByteArrayView ReadBytes();
    const uchar *ReadRaw(qsizetype count);

    qsizetype Remaining() const { return FEnd - FPos; }
    // The bytes not read yet.
    QByteArrayView Ahead() const { return QByteArrayView(FPos, FEnd - FPos); }
    bool AtEnd() const { return FPos == FEnd; }

    // The header shared by both packet kinds; returns the flags.
    quint16 ReadHeader(quint32 magic);
    QList<TPacketField> ReadFields();
    // A row or change count, checked against what is left: every row takes
    // at least minRowBytes (one when a row can be empty).
    qint32 ReadCount(qsizetype minRowBytes);
    // A row of values in QVariant form.
    QVariantList ReadRow(const QList<TPacketField> &fields);

private:
    const uchar *Take(qsizetype count);

    QByteArray FBytes; // keeps the bytes alive while they are read
    const uchar *FPos;
    const uchar *FEnd;
};

// Writer of packet bytes in the same layout.
class TPacketWriter
{
public:
    void WriteUInt8(quint8 v);
    void WriteUInt16(quint16 v);
    void WriteInt16(qint16 v);
    void WriteUInt32(quint32 v);
    void WriteInt32(qint32 v);
    void WriteInt64(qint64 v);
    void WriteDouble(double v);
    void WriteString(QStringView v);
    void WriteBytes(QByteArrayView v);
    void WriteRaw(const void *data, qsizetype count);

    void WriteHeader(quint32 magic, quint16 flags);
    void WriteFields(const QList<TPacketField> &fields);
    // A row of values; each is converted to its column's type.
    void WriteRow(const QList<TPacketField> &fields, const QVariantList &values);
    // One value of a row, already of the column's type (PacketValue) and
    // not null; the row's null bitmap is written before its values.
    void WriteValue(TFieldType type, const QVariant &typed);

    // The bytes written so far.
    QByteArray &Bytes();

private:
    // Room for count more bytes, counted as written.
    char *Grow(qsizetype count);
    template <typename T>
    void Put(T v);

    QByteArray FBytes; // grows ahead of the bytes written, which are the first FUsed
    qsizetype FUsed = 0;
};

constexpr quint32 DataPacketMagic = 0x3150445A;  // "ZDP1"
constexpr quint32 DeltaPacketMagic = 0x3144445A; // "ZDD1"
constexpr quint16 PacketVersion = 1;
constexpr quint16 DataPacketMetadataOnly = 0x0001;

inline qsizetype PacketBitBytes(qsizetype fieldCount)
{
    return (fieldCount + 7) / 8;
}

// The rows of a provider. Encode and Decode are used by the server and by
// tests; the dataset reads packets through TPacketReader directly.
struct TDataPacket
{
    QList<TPacketField> Fields;
    QList<QVariantList> Rows;
    bool MetadataOnly = false;

    QByteArray Encode() const;
    static TDataPacket Decode(const QByteArray &bytes);
};

enum TDeltaKind : quint8 {
    dkInsert = 1,
    dkModify = 2,
    dkDelete = 3,
};

// The net change of one record since it was fetched.
struct TDeltaChange
{
    TDeltaKind Kind = dkInsert;
    QVariantList Orig;   // modify, delete: every value as fetched
    QList<bool> Changed; // insert, modify: the fields that carry a new value
    QVariantList Cur;    // insert, modify: every current value

    friend bool operator==(const TDeltaChange &, const TDeltaChange &) = default;
};

struct TDeltaPacket
{
    QList<TPacketField> Fields;
    QList<TDeltaChange> Changes;

    QByteArray Encode() const;
    static TDeltaPacket Decode(const QByteArray &bytes);
};
