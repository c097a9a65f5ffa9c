/*
 * Turns a stepped SQLite query into a data packet. ZVmSrQueryPacket derives a layout from each
 * column's declared type, or from its first value, while the layout variants take one ready-made.
 * WritePacket writes the header, the fields and a placeholder row count, then every row through
 * TRowWriter, and finally patches the count. Each row is a null bitmap followed by the non-null
 * values, written by direct SQLite paths where the storage class fits the field. The row and byte
 * limits are checked after every row and throw mid-write.
 */
#include "standin_server/VmSrProvider.h"
#include "standin_server/VmSrSqlDialect.h"
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QtEndian>
#include <sqlite3.h>

namespace {

// The size given to TEXT columns and to string columns typed from a value or left untyped.
constexpr qint32 DefaultTextSize = 255;

// A column without a declared type (an expression) takes the type of its
// first value.
TFieldType TypeOfValue(const QVariant &value)
{
    // Any other type id, text included, gives ftString.
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return ftLargeint;
    case QMetaType::Double:
        return ftFloat;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftString;
    }
}

// Writes a query's rows into a packet straight from SQLite's columns: an
// integer, a double or a text stored as such goes in without a QVariant;
// anything else takes the general conversion, which also raises on a
// value that does not fit its column.
class TRowWriter
{
public:
    // One null bit per field and one storage-class slot per field. The layout's field count
    // decides how many columns are written; later query columns, such as VisibleColumn, are only
    // read.
    TRowWriter(TPacketWriter &writer, const TVmSrPacketLayout &layout)
        : FWriter(writer),
          FLayout(layout),
          FNulls(PacketBitBytes(layout.Fields.size()), '\0'),
          FStored(layout.Fields.size())
    {}

    void Write(const TVmSrQuery &query)
    {
        sqlite3_stmt *stmt = query.Handle();
        // Read as an integer from the current row; VisibleColumn -1 treats every row as visible.
        const bool visible = FLayout.VisibleColumn < 0 || sqlite3_column_int64(stmt, FLayout.VisibleColumn) != 0;
        // Cleared per row because one bitmap is reused across all rows.
        FNulls.fill('\0');
        for (qsizetype i = 0; i < FStored.size(); ++i) {
            FStored[i] = sqlite3_column_type(stmt, int(i));
            // QList::value gives false past the end, so Hidden and HiddenUnlessVisible may be
            // shorter than Fields. Column 10 sets byte 1, bit 2 (mask 4).
            if (FStored[i] == SQLITE_NULL || FLayout.Hidden.value(i)
                || (!visible && FLayout.HiddenUnlessVisible.value(i)))
                FNulls[i / 8] = char(quint8(FNulls[i / 8]) | (1u << (i % 8)));
        }
        // The bitmap goes first; values follow only for clear bits, so each set bit means one
        // value fewer in the row.
        FWriter.WriteRaw(FNulls.constData(), FNulls.size());
        for (qsizetype i = 0; i < FStored.size(); ++i)
            if (!(quint8(FNulls[i / 8]) & (1u << (i % 8))))
                WriteColumn(query, int(i));
    }

private:
    void WriteColumn(const TVmSrQuery &query, int i)
    {
        sqlite3_stmt *stmt = query.Handle();
        const TFieldType type = FLayout.Fields.at(i).DataType;
        const int stored = FStored.at(i);
        // An integer that fits goes in directly; one out of range, e.g. 70000 for ftSmallint,
        // makes WriteInteger return false and falls to the general conversion below.
        if (stored == SQLITE_INTEGER && WriteInteger(type, sqlite3_column_int64(stmt, i)))
            return;
        // A REAL written to an ftFloat or ftDateTime field goes in as a double; other pairs, e.g.
        // a REAL in an integer field, take the general path.
        if (stored == SQLITE_FLOAT && (type == ftFloat || type == ftDateTime)) {
            FWriter.WriteDouble(sqlite3_column_double(stmt, i));
            return;
        }
        // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is that of
        // the UTF-8 form just fetched.
        if (stored == SQLITE_TEXT && type == ftString) {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            WriteText(QByteArrayView(text, sqlite3_column_bytes(stmt, i)));
            return;
        }
        FWriter.WriteValue(type, PacketValue(type, query.Value(i)));
    }

    bool WriteInteger(TFieldType type, qint64 v)
    {
        switch (type) {
        case ftSmallint:
            // qint16 spans -32768 to 32767.
            if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
                return false;
            FWriter.WriteInt16(qint16(v));
            return true;
        case ftInteger:
            if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                return false;
            FWriter.WriteInt32(qint32(v));
            return true;
        case ftLargeint:
            FWriter.WriteInt64(v);
            return true;
        // Any nonzero integer is written as 1.
        case ftBoolean:
            FWriter.WriteUInt8(v != 0 ? 1 : 0);
            return true;
        default:
            return false;
        }
    }

    // UTF-8 from SQLite as the packet's UTF-16, through one reused buffer.
    void WriteText(QByteArrayView utf8)
    {
        // requiredSpace is an upper bound; the real unit count comes from the pointer
        // appendToBuffer returns.
        FUtf16.resize(FDecoder.requiredSpace(utf8.size()));
        const QChar *end = FDecoder.appendToBuffer(FUtf16.data(), utf8);
        const qsizetype units = end - FUtf16.constData();
        // The prefix is in bytes: "абв" is 6 UTF-8 bytes, 3 UTF-16 units, prefix 6.
        FWriter.WriteUInt32(quint32(units * 2));
        FWriter.WriteRaw(FUtf16.constData(), units * 2);
    }

    TPacketWriter &FWriter;
    const TVmSrPacketLayout &FLayout;
    QByteArray FNulls;
    QVarLengthArray<int, 64> FStored; // the row's storage class of each column
    // As QString::fromUtf8: each text on its own, a byte order mark kept.
    QStringDecoder FDecoder{QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    QVarLengthArray<QChar, 256> FUtf16;
};

// The rows of the queries one after the other, the first from its current
// row on (none unless firstHasRow), checked against the result limits
// after every row.
QByteArray WritePacket(const QList<TVmSrQuery *> &queries, qint32 maxRecords, const TVmSrLimits &limits,
                       bool firstHasRow, const TVmSrPacketLayout &layout)
{
    TPacketWriter writer;
    writer.WriteHeader(DataPacketMagic, maxRecords == 0 ? DataPacketMetadataOnly : 0);
    writer.WriteFields(layout.Fields);
    // The row count is unknown until the end: a 0 is written here and its offset kept for
    // patching.
    const qsizetype countAt = writer.Bytes().size();
    writer.WriteInt32(0);
    qint32 rows = 0;
    TRowWriter rowWriter(writer, layout);
    for (qsizetype q = 0; q < queries.size(); ++q) {
        TVmSrQuery &query = *queries.at(q);
        // The caller has already stepped the first query; a later query is stepped only while the
        // limit allows, so with maxRecords 5 and five rows from the first query, the second query
        // is never stepped.
        bool hasRow = q == 0 ? firstHasRow : (maxRecords < 0 || rows < maxRecords) && query.Step();
        // maxRecords below 0 means no row limit; the loop stops at the limit without stepping
        // further.
        for (; hasRow && (maxRecords < 0 || rows < maxRecords); hasRow = query.Step()) {
            rowWriter.Write(query);
            // Counted before the check, and the byte count includes the header and fields; a throw
            // discards the partial packet.
            ZVmSrCheckResultSize(++rows, writer.Bytes().size(), limits);
        }
    }
    // Patched in little-endian at the saved offset.
    qToLittleEndian<qint32>(rows, writer.Bytes().data() + countAt);
    return writer.Bytes();
}

} // namespace

qint32 ZVmSrDeclaredTextLength(const QString &declType)
{
    // Compiled once and matched against the whole trimmed text: "varchar ( 38 )" gives 38. A count
    // too large for an int makes toInt return 0, as for a type with no count.
    static const QRegularExpression sized(QStringLiteral("^(VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = sized.match(declType.trimmed());
    return match.hasMatch() ? match.captured(2).toInt() : 0;
}

TPacketField ZVmSrFieldOfDeclType(const QString &name, const QString &declType)
{
    TPacketField field;
    field.Name = name;
    // Compared upper-cased, so "integer" is INTEGER. A type not listed, such as NUMERIC or DATE,
    // keeps the default type for the caller to settle.
    const QString type = declType.trimmed().toUpper();
    const qint32 length = ZVmSrDeclaredTextLength(type);
    if (length > 0) {
        field.DataType = ftString;
        field.Size = length;
    } else if (type == QLatin1String("SMALLINT")) {
        field.DataType = ftSmallint;
    } else if (type == QLatin1String("INTEGER") || type == QLatin1String("INT")) {
        field.DataType = ftInteger;
    } else if (type == QLatin1String("BIGINT")) {
        field.DataType = ftLargeint;
    } else if (type == QLatin1String("BOOLEAN")) {
        field.DataType = ftBoolean;
    } else if (type == QLatin1String("DOUBLE") || type == QLatin1String("FLOAT") || type == QLatin1String("REAL")) {
        field.DataType = ftFloat;
    } else if (type == QLatin1String("BLOB")) {
        field.DataType = ftBlob;
    } else if (type == QLatin1String("TEXT")) {
        field.DataType = ftString;
        field.Size = DefaultTextSize;
    }
    return field;
}

QByteArray ZVmSrQueryPacket(TVmSrQuery &query, qint32 maxRecords, const TVmSrLimits &limits,
                            const QStringList &keyFields, const QStringList &hiddenFields)
{
    // Counted after the first step, which prepares the statement again when
    // the schema changed since it was prepared.
    const bool hasRow = maxRecords != 0 && query.Step();
    const int columns = query.ColumnCount();
    TVmSrPacketLayout layout;
    for (int i = 0; i < columns; ++i) {
        TPacketField field = ZVmSrFieldOfDeclType(query.ColumnName(i), query.ColumnDeclType(i));
        if (field.DataType == ftUnknown) {
            // An expression such as SUM(PrepDose) has no declared type: its first value decides, a
            // double giving ftFloat. With no row it is a string. Later rows of another storage
            // class take the general conversion.
            field.DataType = hasRow ? TypeOfValue(query.Value(i)) : ftString;
            field.Size = field.DataType == ftString ? DefaultTextSize : 0;
        }
        // Key and hidden names match case-insensitively.
        if (keyFields.contains(field.Name, Qt::CaseInsensitive))
            field.Attrs |= pfaKey;
        // Appended at the same index as its field, so Hidden stays aligned with Fields.
        layout.Hidden.append(hiddenFields.contains(field.Name, Qt::CaseInsensitive));
        layout.Fields.append(field);
    }
    return WritePacket({&query}, maxRecords, limits, hasRow, layout);
}

QByteArray ZVmSrLayoutPacket(TVmSrQuery &query, qint32 maxRecords, const TVmSrLimits &limits,
                             const TVmSrPacketLayout &layout)
{
    return ZVmSrLayoutPacket(QList<TVmSrQuery *>{&query}, maxRecords, limits, layout);
}

QByteArray ZVmSrLayoutPacket(const QList<TVmSrQuery *> &queries, qint32 maxRecords, const TVmSrLimits &limits,
                             const TVmSrPacketLayout &layout)
{
    // With several queries only the first is stepped here; an empty list, or maxRecords 0, writes
    // the fields and no rows.
    return WritePacket(queries, maxRecords, limits, maxRecords != 0 && !queries.isEmpty() && queries.first()->Step(),
                       layout);
}

void ZVmSrCheckResultSize(qint64 rows, qint64 bytes, const TVmSrLimits &limits)
{
    // Either bound refuses: with MaxResultRows 1000, row 1001 throws. The size is shown in whole
    // MB by integer division.
    if (rows > limits.MaxResultRows || bytes > limits.MaxResultBytes)
        throw EVmSrClientSql(
            QStringLiteral("Результат запроса слишком велик (больше %1 строк или %2 МБ): уточните условие")
                .arg(limits.MaxResultRows)
                .arg(limits.MaxResultBytes / (1024 * 1024)));
}
