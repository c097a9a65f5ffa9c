/*
 * Encodes and decodes the binary data and delta packets. Each packet is a little-endian header of
 * magic, version and flags, then a field list, a row count, and rows that start with a null bitmap
 * and carry only the non-null values. TPacketReader walks a byte range and raises the packet
 * format error on short, malformed or non-canonical input, trailing bytes included. TPacketWriter
 * appends to a growing buffer, and PacketValue converts each value to its field type before it is
 * written. A delta change holds the original row for modify and delete, and a changed-field mask
 * with the current row for insert and modify.
 */
#include "platform/dataset/DataPacket.h"
#include "platform/core/AnsiText.h"
#include "platform/dataset/PacketChecks.h"
#include <QDateTime>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// memcpy allows reading from any alignment; the bytes are swapped only on a big-endian host, since
// packets are little-endian.
template <typename T>
T LoadLE(const uchar *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        v = qFromLittleEndian(v);
    return v;
}

QString TypeName(TFieldType type)
{
    switch (type) {
    case ftSmallint:
        return QStringLiteral("Smallint");
    case ftInteger:
        return QStringLiteral("Integer");
    case ftLargeint:
        return QStringLiteral("Largeint");
    case ftBoolean:
        return QStringLiteral("Boolean");
    case ftFloat:
        return QStringLiteral("Float");
    case ftString:
        return QStringLiteral("String");
    case ftBlob:
        return QStringLiteral("Blob");
    case ftDateTime:
        return QStringLiteral("DateTime");
    case ftUnknown:
        break;
    }
    return QStringLiteral("Unknown");
}

[[noreturn]] void RaiseBadValue(const QVariant &value, TFieldType type)
{
    throw EDatabaseError(
        QStringLiteral("Значение '%1' нельзя преобразовать в тип %2").arg(value.toString(), TypeName(type)));
}

// A bool gives 0 or 1, a double must be whole and inside 64 bits, and anything else goes through
// toLongLong. The result must then lie in lo..hi: 3.0 gives 3, 3.5 raises, and 40000 raises for a
// smallint.
qint64 ToInteger(const QVariant &value, TFieldType type, qint64 lo, qint64 hi)
{
    bool ok = false;
    qint64 v = 0;
    if (value.typeId() == QMetaType::Bool) {
        v = value.toBool() ? 1 : 0;
        ok = true;
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Only a whole number within 64 bits is cast: the cast of any other
        // (NaN and the infinities too) is undefined.
        constexpr double TwoTo63 = 9223372036854775808.0;
        const double d = value.toDouble();
        ok = d >= -TwoTo63 && d < TwoTo63 && d == std::trunc(d);
        v = ok ? qint64(d) : 0;
    } else {
        v = value.toLongLong(&ok);
    }
    if (!ok || v < lo || v > hi)
        RaiseBadValue(value, type);
    return v;
}

// Whole days from the fixed base date plus the fraction of the day from the time, with no
// time-zone conversion; 1900-01-01 at 06:00 is 2 days after the base plus 0.25, so 2.25.
double DateTimeToDays(const QDateTime &dt)
{
    static const QDate base(1899, 12, 30);
    return double(base.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Accepts only the type codes from ftSmallint to ftDateTime, so ftUnknown and any other code are
// rejected.
bool IsValidType(quint8 type)
{
    return type >= ftSmallint && type <= ftDateTime;
}

// Whether two fields share a name, letter case aside: sorted, so that a
// packet of many fields costs n log n comparisons and no copies.
bool HasDuplicateName(const QList<TPacketField> &fields)
{
    std::vector<const QString *> names;
    names.reserve(size_t(fields.size()));
    for (const TPacketField &f : fields)
        names.push_back(&f.Name);
    // Sorting by a case-insensitive order brings names that differ only in case next to each
    // other, where adjacent_find sees them.
    const auto less = [](const QString *a, const QString *b) { return a->compare(*b, Qt::CaseInsensitive) < 0; };
    std::sort(names.begin(), names.end(), less);
    return std::adjacent_find(
               names.begin(), names.end(),
               [](const QString *a, const QString *b) { return a->compare(*b, Qt::CaseInsensitive) == 0; })
           != names.end();
}

} // namespace

// A linear, case-insensitive search that returns the first index with the name, or -1.
int PacketFieldIndex(const QList<TPacketField> &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString PacketFormatErrorText()
{
    return QStringLiteral("Неверный формат пакета данных");
}

void RaisePacketFormatError()
{
    throw EDatabaseError(PacketFormatErrorText());
}

// A null stays null whatever the type. Otherwise the value is converted to the field's type or
// EDatabaseError is raised, so a value returned here can be written without further checks.
QVariant PacketValue(TFieldType type, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (type) {
    case ftSmallint:
        return int(ToInteger(value, type, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
    case ftInteger:
        return int(ToInteger(value, type, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    case ftLargeint:
        return ToInteger(value, type, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    case ftBoolean:
        // Trimmed text may be true, false, 1 or 0, ignoring case; any other text raises. Other
        // values go through ToInteger, so 2 gives true and 0.5 raises.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
                return true;
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
                return false;
            RaiseBadValue(value, type);
        }
        return ToInteger(value, type, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()) != 0;
    case ftFloat:
    case ftDateTime: {
        // Dates and date-times become day numbers through DateTimeToDays, a date counting from its
        // start of day.
        if (value.typeId() == QMetaType::QDateTime)
            return DateTimeToDays(value.toDateTime());
        if (value.typeId() == QMetaType::QDate)
            return DateTimeToDays(value.toDate().startOfDay());
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            RaiseBadValue(value, type);
        return d;
    }
    case ftString:
        // Byte arrays are taken as ANSI text, and strings given for a blob are turned into ANSI
        // bytes.
        if (value.typeId() == QMetaType::QByteArray)
            return UnicodeFromAnsi(value.toByteArray());
        return value.toString();
    case ftBlob:
        if (value.typeId() == QMetaType::QString)
            return AnsiFromUnicode(value.toString());
        return value.toByteArray();
    case ftUnknown:
        break;
    }
    RaiseBadValue(value, type);
}

// ---------------------------------------------------------------- reader

TPacketReader::TPacketReader(const QByteArray &bytes)
    : FBytes(bytes), FPos(reinterpret_cast<const uchar *>(FBytes.constData())), FEnd(FPos + FBytes.size())
{}

// Every read goes through here; asking for more bytes than remain, or a negative count, raises the
// format error before the position moves.
const uchar *TPacketReader::Take(qsizetype count)
{
    if (count < 0 || count > FEnd - FPos)
        RaisePacketFormatError();
    const uchar *p = FPos;
    FPos += count;
    return p;
}

const uchar *TPacketReader::ReadRaw(qsizetype count)
{
    return Take(count);
}
quint8 TPacketReader::ReadUInt8()
{
    return *Take(1);
}
quint16 TPacketReader::ReadUInt16()
{
    return LoadLE<quint16>(Take(2));
}
qint16 TPacketReader::ReadInt16()
{
    return LoadLE<qint16>(Take(2));
}
quint32 TPacketReader::ReadUInt32()
{
    return LoadLE<quint32>(Take(4));
}
qint32 TPacketReader::ReadInt32()
{
    return LoadLE<qint32>(Take(4));
}
qint64 TPacketReader::ReadInt64()
{
    return LoadLE<qint64>(Take(8));
}
double TPacketReader::ReadDouble()
{
    return LoadLE<double>(Take(8));
}

QString TPacketText::ToString() const
{
    QString s(Length, Qt::Uninitialized);
    CopyTo(reinterpret_cast<char16_t *>(s.data()));
    return s;
}

// The text is copied byte for byte, which is only right on a little-endian host; the static_assert
// stops the build elsewhere.
void TPacketText::CopyTo(char16_t *out) const
{
    static_assert(QSysInfo::ByteOrder == QSysInfo::LittleEndian, "packets hold UTF-16LE text");
    if (Length > 0)
        std::memcpy(out, Data, size_t(Length) * 2);
}

// The prefix counts bytes and must be even; the text's length is half of it, in UTF-16 units, and
// it points into the packet without a copy.
TPacketText TPacketReader::ReadString()
{
    const quint32 bytes = ReadUInt32();
    if (bytes % 2 != 0)
        RaisePacketFormatError();
    return {Take(qsizetype(bytes)), qsizetype(bytes / 2)};
}

QByteArrayView TPacketReader::ReadBytes()
{
    const quint32 bytes = ReadUInt32();
    const uchar *p = Take(qsizetype(bytes));
    return QByteArrayView(p, qsizetype(bytes));
}

quint16 TPacketReader::ReadHeader(quint32 magic)
{
    // The header is 8 bytes: magic (4), version (2) and flags (2); too few bytes, another magic or
    // another version raise.
    if (Remaining() < 8 || ReadUInt32() != magic || ReadUInt16() != PacketVersion)
        RaisePacketFormatError();
    // Only a data packet has a flag: metadata only.
    const quint16 flags = ReadUInt16();
    // A data packet may set only the metadata-only bit, and any other packet no bit at all.
    if (flags & ~(magic == DataPacketMagic ? DataPacketMetadataOnly : 0))
        RaisePacketFormatError();
    return flags;
}

QList<TPacketField> TPacketReader::ReadFields()
{
    const quint16 count = ReadUInt16();
    QList<TPacketField> fields;
    // Each field takes at least 10 bytes (4 for the name length, 1 for the type, 4 for the size
    // and 1 for the attributes), so the reserve cannot exceed what the remaining bytes could hold.
    fields.reserve(qMin<qsizetype>(count, Remaining() / 10));
    for (quint16 i = 0; i < count; ++i) {
        TPacketField f;
        f.Name = ReadString().ToString();
        const quint8 type = ReadUInt8();
        f.Size = ReadInt32();
        f.Attrs = ReadUInt8();
        // Empty names, unknown types and negative sizes are rejected, and duplicate names are
        // checked once the whole list has been read.
        if (f.Name.isEmpty() || !IsValidType(type) || f.Size < 0)
            RaisePacketFormatError();
        f.DataType = TFieldType(type);
        fields.append(f);
    }
    if (HasDuplicateName(fields))
        RaisePacketFormatError();
    return fields;
}

qint32 TPacketReader::ReadCount(qsizetype minRowBytes)
{
    const qint32 count = ReadInt32();
    // Each row takes at least minRowBytes, so a count larger than the remaining bytes could hold
    // is rejected before anything is reserved for it.
    if (count < 0 || (count > 0 && count > Remaining() / qMax<qsizetype>(minRowBytes, 1)))
        RaisePacketFormatError();
    return count;
}

QVariantList TPacketReader::ReadRow(const QList<TPacketField> &fields)
{
    // The row's null bitmap comes first; a set bit makes that field null, and no bytes follow for
    // it.
    const uchar *nulls = Take(PacketBitBytes(fields.size()));
    if (!ZPacketBitsCanonical(nulls, fields.size()))
        RaisePacketFormatError();
    QVariantList row;
    row.reserve(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (nulls[i / 8] & (1u << (i % 8))) {
            row.append(QVariant());
            continue;
        }
        switch (fields[i].DataType) {
        case ftSmallint:
            row.append(int(ReadInt16()));
            break;
        case ftInteger:
            row.append(int(ReadInt32()));
            break;
        case ftLargeint:
            row.append(ReadInt64());
            break;
        case ftBoolean: {
            const quint8 b = ReadUInt8();
            if (!ZPacketBooleanCanonical(b))
                RaisePacketFormatError();
            row.append(b != 0);
            break;
        }
        case ftFloat:
        case ftDateTime:
            row.append(ReadDouble());
            break;
        case ftString:
            row.append(ReadString().ToString());
            break;
        case ftBlob:
            row.append(ReadBytes().toByteArray());
            break;
        case ftUnknown:
            RaisePacketFormatError();
        }
    }
    return row;
}

// ---------------------------------------------------------------- writer

char *TPacketWriter::Grow(qsizetype count)
{
    // Capacity grows to at least twice its size plus 256 bytes, so the first 4-byte write makes
    // 256. FUsed counts the bytes actually written, and Bytes cuts the buffer back to it.
    if (FUsed + count > FBytes.size())
        FBytes.resize(qMax(FUsed + count, 2 * FBytes.size() + 256));
    char *at = FBytes.data() + FUsed;
    FUsed += count;
    return at;
}

template <typename T>
void TPacketWriter::Put(T v)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        v = qToLittleEndian(v);
    std::memcpy(Grow(sizeof v), &v, sizeof v);
}

void TPacketWriter::WriteUInt8(quint8 v)
{
    Put(v);
}
void TPacketWriter::WriteUInt16(quint16 v)
{
    Put(v);
}
void TPacketWriter::WriteInt16(qint16 v)
{
    Put(v);
}
void TPacketWriter::WriteUInt32(quint32 v)
{
    Put(v);
}
void TPacketWriter::WriteInt32(qint32 v)
{
    Put(v);
}
void TPacketWriter::WriteInt64(qint64 v)
{
    Put(v);
}
void TPacketWriter::WriteDouble(double v)
{
    Put(v);
}

void TPacketWriter::WriteRaw(const void *data, qsizetype count)
{
    if (count > 0)
        std::memcpy(Grow(count), data, size_t(count));
}

QByteArray &TPacketWriter::Bytes()
{
    FBytes.truncate(FUsed);
    return FBytes;
}

void TPacketWriter::WriteString(QStringView v)
{
    WriteUInt32(quint32(v.size() * 2));
    WriteRaw(v.utf16(), v.size() * 2);
}

void TPacketWriter::WriteBytes(QByteArrayView v)
{
    WriteUInt32(quint32(v.size()));
    WriteRaw(v.data(), v.size());
}

void TPacketWriter::WriteHeader(quint32 magic, quint16 flags)
{
    WriteUInt32(magic);
    WriteUInt16(PacketVersion);
    WriteUInt16(flags);
}

void TPacketWriter::WriteFields(const QList<TPacketField> &fields)
{
    // The field count is written as a quint16, so more than 65535 fields cannot be encoded.
    if (fields.size() > std::numeric_limits<quint16>::max())
        throw EDatabaseError(QStringLiteral("Слишком много полей в пакете данных"));
    WriteUInt16(quint16(fields.size()));
    for (const TPacketField &f : fields) {
        WriteString(f.Name);
        WriteUInt8(f.DataType);
        WriteInt32(f.Size);
        WriteUInt8(f.Attrs);
    }
}

// Each value is converted before anything is written, so a failing conversion raises with none of
// the row in the buffer. Missing values read as null, and the null bitmap is followed only by
// non-null values.
void TPacketWriter::WriteRow(const QList<TPacketField> &fields, const QVariantList &values)
{
    QVariantList typed;
    typed.reserve(fields.size());
    QByteArray nulls(PacketBitBytes(fields.size()), '\0');
    for (qsizetype i = 0; i < fields.size(); ++i) {
        typed.append(PacketValue(fields[i].DataType, values.value(i)));
        if (typed[i].isNull())
            nulls[i / 8] = char(quint8(nulls[i / 8]) | (1u << (i % 8)));
    }
    WriteRaw(nulls.constData(), nulls.size());
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (!typed[i].isNull())
            WriteValue(fields[i].DataType, typed[i]);
}

// Values arrive already converted by PacketValue, so the qint16 cast of a smallint keeps the
// value.
void TPacketWriter::WriteValue(TFieldType type, const QVariant &v)
{
    switch (type) {
    case ftSmallint:
        WriteInt16(qint16(v.toInt()));
        break;
    case ftInteger:
        WriteInt32(v.toInt());
        break;
    case ftLargeint:
        WriteInt64(v.toLongLong());
        break;
    case ftBoolean:
        WriteUInt8(v.toBool() ? 1 : 0);
        break;
    case ftFloat:
    case ftDateTime:
        WriteDouble(v.toDouble());
        break;
    case ftString:
        WriteString(v.toString());
        break;
    case ftBlob:
        WriteBytes(v.toByteArray());
        break;
    case ftUnknown:
        break;
    }
}

// ---------------------------------------------------------------- packets

QByteArray TDataPacket::Encode() const
{
    TPacketWriter w;
    w.WriteHeader(DataPacketMagic, MetadataOnly ? DataPacketMetadataOnly : 0);
    w.WriteFields(Fields);
    // A metadata-only packet writes a row count of zero even when Rows holds rows.
    const qsizetype rows = MetadataOnly ? 0 : Rows.size();
    w.WriteInt32(qint32(rows));
    for (qsizetype r = 0; r < rows; ++r)
        w.WriteRow(Fields, Rows[r]);
    return w.Bytes();
}

TDataPacket TDataPacket::Decode(const QByteArray &bytes)
{
    TPacketReader r(bytes);
    TDataPacket p;
    p.MetadataOnly = (r.ReadHeader(DataPacketMagic) & DataPacketMetadataOnly) != 0;
    p.Fields = r.ReadFields();
    // Each data row needs at least its null bitmap, which bounds the row count that is accepted.
    const qint32 rows = r.ReadCount(PacketBitBytes(p.Fields.size()));
    // A metadata-only packet with rows is rejected, and bytes left after the last row fail the
    // AtEnd check.
    if (p.MetadataOnly && rows != 0)
        RaisePacketFormatError();
    p.Rows.reserve(rows);
    for (qint32 i = 0; i < rows; ++i)
        p.Rows.append(r.ReadRow(p.Fields));
    if (!r.AtEnd())
        RaisePacketFormatError();
    return p;
}

QByteArray TDeltaPacket::Encode() const
{
    TPacketWriter w;
    w.WriteHeader(DeltaPacketMagic, 0);
    w.WriteFields(Fields);
    w.WriteInt32(qint32(Changes.size()));
    for (const TDeltaChange &c : Changes) {
        w.WriteUInt8(c.Kind);
        // Modify and delete write the original row first; insert and modify then write a mask and
        // the current row. An insert's mask has every bit set, which Decode requires.
        if (c.Kind != dkInsert)
            w.WriteRow(Fields, c.Orig);
        if (c.Kind != dkDelete) {
            QByteArray mask(PacketBitBytes(Fields.size()), '\0');
            for (qsizetype i = 0; i < Fields.size(); ++i)
                if (c.Kind == dkInsert || c.Changed.value(i))
                    mask[i / 8] = char(quint8(mask[i / 8]) | (1u << (i % 8)));
            w.WriteRaw(mask.constData(), mask.size());
            w.WriteRow(Fields, c.Cur);
        }
    }
    return w.Bytes();
}

TDeltaPacket TDeltaPacket::Decode(const QByteArray &bytes)
{
    TPacketReader r(bytes);
    TDeltaPacket p;
    r.ReadHeader(DeltaPacketMagic);
    p.Fields = r.ReadFields();
    const qsizetype bitBytes = PacketBitBytes(p.Fields.size());
    // The smallest change is 1 kind byte plus one bitmap, which bounds the change count that is
    // accepted.
    const qint32 count = r.ReadCount(1 + bitBytes);
    p.Changes.reserve(count);
    for (qint32 n = 0; n < count; ++n) {
        TDeltaChange c;
        const quint8 kind = r.ReadUInt8();
        // Only kind codes from dkInsert to dkDelete are accepted.
        if (kind < dkInsert || kind > dkDelete)
            RaisePacketFormatError();
        c.Kind = TDeltaKind(kind);
        if (c.Kind != dkInsert)
            c.Orig = r.ReadRow(p.Fields);
        if (c.Kind != dkDelete) {
            // An insert carries every field.
            const uchar *mask = r.ReadRaw(bitBytes);
            if (!ZPacketBitsCanonical(mask, p.Fields.size()))
                RaisePacketFormatError();
            for (qsizetype i = 0; i < p.Fields.size(); ++i)
                c.Changed.append((mask[i / 8] & (1u << (i % 8))) != 0);
            if (c.Kind == dkInsert && c.Changed.contains(false))
                RaisePacketFormatError();
            c.Cur = r.ReadRow(p.Fields);
        }
        p.Changes.append(c);
    }
    if (!r.AtEnd())
        RaisePacketFormatError();
    return p;
}
