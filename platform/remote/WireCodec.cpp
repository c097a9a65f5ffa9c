/*
 * Encodes values for the wire as a tag byte followed by the payload, and decodes them with every
 * length checked against the bytes left before anything is allocated. Writing first checks the
 * whole value with IsWireValue, then WriteValue recurses through lists. Reading runs ReadValue,
 * which shares one element budget across all nested lists of a value. Strings travel as UTF-16
 * units and byte arrays as raw bytes, each after a 32-bit length in which NullLength marks a null
 * value apart from an empty one. Both ends rely on the settings of ZSetupWireStream, so each
 * stream is set up with it before use.
 */
#include "platform/remote/WireCodec.h"
#include <QIODevice>
#include <QtEndian>

namespace {

// These numbers are what the peer reads and writes, so a tag cannot be renumbered on one side
// alone.
enum TWireTag : quint8 {
    wtNull = 0,
    wtBoolean = 1,
    wtByte = 2,
    wtSmallInt = 3,
    wtInteger = 4,
    wtDouble = 5,
    wtString = 6,
    wtBytes = 7,
    wtList = 8,
    wtNumArray = 9,
};

// A list met at this depth is refused on both writing and reading; the outermost list is depth 0,
// so eight levels of lists are the most.
constexpr int MaxListDepth = 8;
// Every list element costs far more in memory than its one byte on the
// wire: a value may hold this many elements at most, in all its lists.
constexpr quint32 MaxListItems = 1000000;
// A numeric array header with more dimensions than this is read as corrupt.
constexpr int MaxArrayDims = 8;
constexpr quint32 NullLength = ZWireNullLength;

// Without a device nothing counts as left, so every non-null length then fails its check.
qint64 BytesLeft(QDataStream &stream)
{
    return stream.device() ? stream.device()->bytesAvailable() : 0;
}

// An earlier error status is kept rather than overwritten, and false is returned so callers can
// write return Corrupt(stream).
bool Corrupt(QDataStream &stream)
{
    if (stream.status() == QDataStream::Ok)
        stream.setStatus(QDataStream::ReadCorruptData);
    return false;
}

// unit is the least number of bytes each counted entry takes: 1 for bytes and list items, 2 for
// UTF-16 units. The product is taken in 64 bits so it cannot wrap; a string of length 10 needs 20
// bytes left. NullLength passes unchecked for the caller to handle.
bool ReadLength(QDataStream &stream, quint32 &length, qint64 unit)
{
    stream >> length;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (length != NullLength && qint64(length) * unit > BytesLeft(stream))
        return Corrupt(stream);
    return true;
}

// Follows the reader's rules, so nothing is written that the reader would refuse: the same depth
// limit, and a TZVarArray only when IsConsistent holds. An invalid QVariant is accepted and
// travels as wtNull.
bool IsWireValue(const QVariant &value, int depth)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QVariantList:
        if (depth >= MaxListDepth)
            return false;
        for (const QVariant &item : value.toList())
            if (!IsWireValue(item, depth + 1))
                return false;
        return true;
    default:
        return value.typeId() == qMetaTypeId<TZVarArray>() && value.value<TZVarArray>().IsConsistent();
    }
}

// Assumes IsWireValue has already accepted the value, which is why the default branch treats
// anything else as a TZVarArray.
void WriteValue(QDataStream &stream, const QVariant &value, const TZWireBytesSink *bytesSink)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        stream << quint8(wtNull);
        return;
    case QMetaType::Bool:
        stream << quint8(wtBoolean) << quint8(value.toBool() ? 1 : 0);
        return;
    case QMetaType::UChar:
        stream << quint8(wtByte) << value.value<quint8>();
        return;
    case QMetaType::Short:
        stream << quint8(wtSmallInt) << value.value<qint16>();
        return;
    case QMetaType::Int:
        stream << quint8(wtInteger) << value.value<qint32>();
        return;
    case QMetaType::Double:
        stream << quint8(wtDouble) << value.toDouble();
        return;
    case QMetaType::QString:
        stream << quint8(wtString);
        ZWriteWireString(stream, value.toString());
        return;
    case QMetaType::QByteArray: {
        stream << quint8(wtBytes);
        const QByteArray bytes = value.toByteArray();
        ZWriteWireBytesLength(stream, bytes);
        // A null array is fully described by its NullLength, so neither the sink nor the stream
        // gets any bytes.
        if (bytes.isNull())
            return;
        // With a sink, the length is in the stream but the sink places the bytes, so the stream
        // alone does not hold the whole value.
        if (bytesSink)
            (*bytesSink)(bytes);
        else
            stream.writeRawData(bytes.constData(), int(bytes.size()));
        return;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        stream << quint8(wtList) << quint32(list.size());
        for (const QVariant &item : list)
            WriteValue(stream, item, bytesSink);
        return;
    }
    default:
        stream << quint8(wtNumArray) << value.value<TZVarArray>();
        return;
    }
}

// itemsLeft is one budget for every list in the value: each list's count is taken off before its
// items are read. From 1000000, a list of 600000 and then one of 500000 fails at the second, as
// only 400000 remain.
bool ReadValue(QDataStream &stream, QVariant &value, int depth, quint32 &itemsLeft)
{
    quint8 tag = 0;
    stream >> tag;
    if (stream.status() != QDataStream::Ok)
        return false;
    switch (tag) {
    case wtNull:
        value = QVariant();
        return true;
    case wtBoolean: {
        quint8 b = 0;
        stream >> b;
        // Only 0 and 1 are accepted, so a boolean has a single encoding.
        if (b > 1)
            return Corrupt(stream);
        value = QVariant(b == 1);
        break;
    }
    case wtByte: {
        quint8 b = 0;
        stream >> b;
        value = QVariant::fromValue(b);
        break;
    }
    case wtSmallInt: {
        qint16 v = 0;
        stream >> v;
        value = QVariant::fromValue(v);
        break;
    }
    case wtInteger: {
        qint32 v = 0;
        stream >> v;
        value = QVariant::fromValue(v);
        break;
    }
    case wtDouble: {
        double v = 0;
        stream >> v;
        value = QVariant(v);
        break;
    }
    case wtString: {
        QString text;
        if (!ZReadWireString(stream, text))
            return false;
        value = QVariant(text);
        return true;
    }
    case wtBytes: {
        QByteArray bytes;
        if (!ZReadWireBytes(stream, bytes))
            return false;
        value = QVariant(bytes);
        return true;
    }
    case wtList: {
        if (depth >= MaxListDepth)
            return Corrupt(stream);
        quint32 count = 0;
        // Each item takes at least its tag byte, so the count is checked with unit 1 against the
        // bytes left; NullLength is no valid count for a list.
        if (!ReadLength(stream, count, 1) || count == NullLength || count > itemsLeft)
            return Corrupt(stream);
        itemsLeft -= count;
        QVariantList list;
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            QVariant item;
            if (!ReadValue(stream, item, depth + 1, itemsLeft))
                return false;
            list.append(item);
        }
        value = list;
        return true;
    }
    case wtNumArray: {
        TZVarArray array;
        stream >> array;
        value = QVariant::fromValue(array);
        break;
    }
    default:
        return Corrupt(stream);
    }
    // The fixed-size cases and wtNumArray end here, where a read past the end shows as a non-Ok
    // status; the length-prefixed cases return earlier because their helpers report failure
    // themselves.
    return stream.status() == QDataStream::Ok;
}

// The whole value is checked before any byte is written, so a refused value leaves the stream with
// only the WriteFailed status and none of its bytes.
void WriteChecked(QDataStream &stream, const QVariant &value, const TZWireBytesSink *bytesSink)
{
    if (!IsWireValue(value, 0)) {
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    WriteValue(stream, value, bytesSink);
}

} // namespace

// Both ends must agree on the version, the little-endian order and 64-bit floating point for the
// encoding to match.
void ZSetupWireStream(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_6_4);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

bool ZIsWireValue(const QVariant &value)
{
    return IsWireValue(value, 0);
}

void ZWriteWireValue(QDataStream &stream, const QVariant &value)
{
    WriteChecked(stream, value, nullptr);
}

void ZWriteWireValue(QDataStream &stream, const QVariant &value, const TZWireBytesSink &bytesSink)
{
    WriteChecked(stream, value, &bytesSink);
}

bool ZReadWireValue(QDataStream &stream, QVariant &value)
{
    value = QVariant();
    quint32 itemsLeft = MaxListItems;
    // Each call starts with a fresh list budget of MaxListItems.
    return ReadValue(stream, value, 0, itemsLeft);
}

void ZWriteWireBytes(QDataStream &stream, const QByteArray &bytes)
{
    ZWriteWireBytesLength(stream, bytes);
    if (!bytes.isNull())
        stream.writeRawData(bytes.constData(), int(bytes.size()));
}

// After this length the caller must put exactly the array's bytes, unless the array is null.
void ZWriteWireBytesLength(QDataStream &stream, const QByteArray &bytes)
{
    stream << (bytes.isNull() ? NullLength : quint32(bytes.size()));
}

bool ZReadWireBytes(QDataStream &stream, QByteArray &bytes)
{
    bytes = QByteArray();
    quint32 length = 0;
    if (!ReadLength(stream, length, 1))
        return false;
    if (length == NullLength)
        return true;
    bytes.resize(length);
    if (length > 0 && stream.readRawData(bytes.data(), int(length)) != int(length))
        return Corrupt(stream);
    // A zero length yields a non-null empty array, kept apart from the null array that NullLength
    // gives.
    if (length == 0)
        bytes = QByteArray("");
    return true;
}

void ZWriteWireString(QDataStream &stream, const QString &text)
{
    if (text.isNull()) {
        stream << NullLength;
        return;
    }
    // The length counts UTF-16 code units, not bytes: "ab" writes 2 and then 4 bytes, each unit
    // little-endian whatever the host order.
    QByteArray units(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), units.data());
    stream << quint32(text.size());
    stream.writeRawData(units.constData(), int(units.size()));
}

bool ZReadWireString(QDataStream &stream, QString &text)
{
    text = QString();
    quint32 length = 0;
    if (!ReadLength(stream, length, 2))
        return false;
    if (length == NullLength)
        return true;
    // An empty string reads back non-null, so null and empty stay apart across the wire.
    if (length == 0) {
        text = QString("");
        return true;
    }
    QByteArray units(qsizetype(length) * 2, Qt::Uninitialized);
    if (stream.readRawData(units.data(), int(units.size())) != int(units.size()))
        return Corrupt(stream);
    text = QString(qsizetype(length), Qt::Uninitialized);
    qFromLittleEndian<quint16>(units.constData(), length, text.data());
    return true;
}

QDataStream &operator<<(QDataStream &stream, const TZVarArray &array)
{
    // Layout: element type byte, dimension count byte, a low and high bound per dimension, then
    // the data with its 32-bit length.
    stream << quint8(array.ElemType) << quint8(array.Bounds.size());
    for (const auto &b : array.Bounds)
        stream << b.first << b.second;
    ZWriteWireBytes(stream, array.Data);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, TZVarArray &array)
{
    // The target is cleared first and assigned only at the end, so any failure leaves it an empty
    // TZVarArray.
    array = TZVarArray();
    quint8 type = 0;
    quint8 dims = 0;
    stream >> type >> dims;
    if (stream.status() != QDataStream::Ok)
        return stream;
    const auto elemType = TZVarArray::TElemType(type);
    // An element size of 0 marks a type the reader refuses.
    if (TZVarArray::ElemSize(elemType) == 0 || dims > MaxArrayDims) {
        Corrupt(stream);
        return stream;
    }
    TZVarArray result;
    result.ElemType = elemType;
    for (int i = 0; i < dims; ++i) {
        qint32 low = 0;
        qint32 high = 0;
        stream >> low >> high;
        if (stream.status() != QDataStream::Ok)
            return stream;
        // high may be low - 1, an empty dimension; the comparison is done in 64 bits so the
        // smallest qint32 as low cannot wrap.
        if (qint64(high) < qint64(low) - 1) {
            Corrupt(stream);
            return stream;
        }
        result.Bounds.append({low, high});
    }
    // The element count is checked dimension by dimension so that huge
    // bounds cannot overflow before they are compared with the data.
    qint64 count = dims > 0 ? 1 : 0;
    // Each element takes at least one byte, so bounds (0,99999) and (0,99999) fail as soon as
    // 100000, or then 10000000000, exceeds the bytes left. With no dimensions the count is 0 and
    // the data must be empty.
    for (const auto &b : result.Bounds) {
        count *= qint64(b.second) - b.first + 1;
        if (count > BytesLeft(stream)) {
            Corrupt(stream);
            return stream;
        }
    }
    if (!ZReadWireBytes(stream, result.Data))
        return stream;
    // The data must hold exactly count elements: bounds (1,3) and (0,1) give 6, so with 4-byte
    // elements it must be 24 bytes.
    if (result.Data.size() != count * result.ElemSize()) {
        Corrupt(stream);
        return stream;
    }
    array = result;
    return stream;
}
