#include "standin_server/VmSrProvider.h"
#include <QRegularExpression>
#include <QtEndian>

namespace {

constexpr qint32 DefaultTextSize = 255;

// A column without a declared type (an expression) takes the type of its
// first value.
TFieldType TypeOfValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong: return ftLargeint;
    case QMetaType::Double: return ftFloat;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftString;
    }
}

} // namespace

TPacketField ZVmSrFieldOfDeclType(const QString &name, const QString &declType)
{
    TPacketField field;
    field.Name = name;
    const QString type = declType.trimmed().toUpper();
    static const QRegularExpression sized(QStringLiteral("^(VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)$"));
    const QRegularExpressionMatch match = sized.match(type);
    if (match.hasMatch()) {
        field.DataType = ftString;
        field.Size = match.captured(2).toInt();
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

QByteArray ZVmSrQueryPacket(TVmSrQuery &query, qint32 maxRecords, const QStringList &keyFields,
                            const QStringList &hiddenFields)
{
    const int columns = query.ColumnCount();
    bool hasRow = maxRecords != 0 && query.Step();
    QList<TPacketField> fields;
    QList<bool> hidden(columns, false);
    for (int i = 0; i < columns; ++i) {
        TPacketField field = ZVmSrFieldOfDeclType(query.ColumnName(i), query.ColumnDeclType(i));
        if (field.DataType == ftUnknown) {
            field.DataType = hasRow ? TypeOfValue(query.Value(i)) : ftString;
            field.Size = field.DataType == ftString ? DefaultTextSize : 0;
        }
        if (keyFields.contains(field.Name, Qt::CaseInsensitive))
            field.Attrs |= pfaKey;
        hidden[i] = hiddenFields.contains(field.Name, Qt::CaseInsensitive);
        fields.append(field);
    }

    TPacketWriter writer;
    writer.WriteHeader(DataPacketMagic, maxRecords == 0 ? DataPacketMetadataOnly : 0);
    writer.WriteFields(fields);
    const qsizetype countAt = writer.Bytes().size();
    writer.WriteInt32(0);
    qint32 rows = 0;
    QVariantList values;
    values.resize(columns);
    for (; hasRow && (maxRecords < 0 || rows < maxRecords); hasRow = query.Step()) {
        for (int i = 0; i < columns; ++i)
            values[i] = hidden.at(i) ? QVariant() : query.Value(i);
        writer.WriteRow(fields, values);
        ++rows;
    }
    qToLittleEndian<qint32>(rows, writer.Bytes().data() + countAt);
    return writer.Bytes();
}
