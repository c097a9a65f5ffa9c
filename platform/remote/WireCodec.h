#pragma once
// Values as they travel between the client and the application server: a
// tag byte, then the value. Only the types below cross the wire; anything
// else is refused on writing and on reading, so a hostile peer cannot make
// the reader build arbitrary objects.
#include "platform/core/TZVarArray.h"
#include <QDataStream>
#include <QVariant>
#include <functional>

// Every stream of the transport uses these settings.
void ZSetupWireStream(QDataStream &stream);

// Whether the value is of a type the wire carries (lists checked deeply).
bool ZIsWireValue(const QVariant &value);

// Writes the value; a value of another type sets the stream's status to
// WriteFailed.
void ZWriteWireValue(QDataStream &stream, const QVariant &value);
// The same; the bytes of every byte array are handed to bytesSink after
// their length is written, and the sink puts them in place.
using TZWireBytesSink = std::function<void(const QByteArray &)>;
void ZWriteWireValue(QDataStream &stream, const QVariant &value, const TZWireBytesSink &bytesSink);

// Reads one value. Lengths and counts are checked against the bytes left
// before anything is allocated; a bad tag, a bad length or lists nested too
// deep set the stream's status to ReadCorruptData and return false.
bool ZReadWireValue(QDataStream &stream, QVariant &value);

// Byte arrays with a 32-bit length, read only when that many bytes are left.
// The length of a null array is ZWireNullLength.
constexpr quint32 ZWireNullLength = 0xFFFFFFFFu;
void ZWriteWireBytes(QDataStream &stream, const QByteArray &bytes);
// The length alone, for bytes that follow by other means.
void ZWriteWireBytesLength(QDataStream &stream, const QByteArray &bytes);
bool ZReadWireBytes(QDataStream &stream, QByteArray &bytes);
void ZWriteWireString(QDataStream &stream, const QString &text);
bool ZReadWireString(QDataStream &stream, QString &text);

QDataStream &operator<<(QDataStream &stream, const TZVarArray &array);
QDataStream &operator>>(QDataStream &stream, TZVarArray &array);
