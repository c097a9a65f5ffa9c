/*
 * Writes and reads single tagged values on a QIODevice: a tag byte chosen by the value, then the
 * payload in little-endian byte order. The writer picks the smallest tag that holds an integer and
 * the shortest encoding for a text. The reader checks each tag against the call made and each
 * length against the bytes available, throwing EZRuntimeError on any mismatch.
 */
#include "codec/ZTypedStream.h"
#include "platform/core/AnsiText.h"
#include <QIODevice>
#include <QtEndian>
#include <algorithm>

TZTypedWriter::TZTypedWriter(QIODevice &stream) : FStream(stream) {}

void TZTypedWriter::WriteBytes(const char *data, qint64 size)
{
    // A short write throws at once, so a stream is never left half-written without an error.
    if (size > 0 && FStream.write(data, size) != size)
        throw EZRuntimeError(QStringLiteral("Ошибка записи в поток данных!"));
}

void TZTypedWriter::WriteTag(TZValueType tag)
{
    const char byte = char(tag);
    WriteBytes(&byte, 1);
}

void TZTypedWriter::WriteLittleEndian(quint32 value, int size)
{
    char bytes[4];
    // The bytes come out lowest first, so writing the first size bytes keeps the low-order part of
    // the value.
    qToLittleEndian(value, bytes);
    WriteBytes(bytes, size);
}

void TZTypedWriter::WriteInteger(qint32 value)
{
    // Example: -1 is written as vaInt8 FF and 200 as vaInt16 C8 00.
    if (value >= -128 && value <= 127) {
        WriteTag(vaInt8);
        WriteLittleEndian(quint32(value), 1);
    } else if (value >= -32768 && value <= 32767) {
        WriteTag(vaInt16);
        WriteLittleEndian(quint32(value), 2);
    } else {
        WriteTag(vaInt32);
        WriteLittleEndian(quint32(value), 4);
    }
}

void TZTypedWriter::WriteBoolean(bool value)
{
    WriteTag(value ? vaTrue : vaFalse);
}

void TZTypedWriter::WriteString(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // Takes UTF-8 only when it has fewer bytes than UTF-16: "abc" (3 < 6) goes as vaString with a
    // 1-byte length, while "Да" (4 bytes, not below 4) goes as vaWString. The empty text also
    // fails the test and goes as vaWString with a count of 0.
    if (utf8.size() < 2 * value.size()) {
        // Bytes of 7 bits are the same in UTF-8 and Windows-1251, so the reader's ANSI decoding of
        // vaString and vaLString gives back the same text.
        const bool sevenBit = std::all_of(utf8.begin(), utf8.end(), [](char c) { return quint8(c) < 0x80; });
        if (!sevenBit) {
            WriteTag(vaUTF8String);
            WriteLittleEndian(quint32(utf8.size()), 4);
        } else if (utf8.size() <= 255) {
            WriteTag(vaString);
            WriteLittleEndian(quint32(utf8.size()), 1);
        } else {
            WriteTag(vaLString);
            WriteLittleEndian(quint32(utf8.size()), 4);
        }
        WriteBytes(utf8.constData(), utf8.size());
        return;
    }
    WriteTag(vaWString);
    // The count is in UTF-16 code units, each written as 2 bytes.
    WriteLittleEndian(quint32(value.size()), 4);
    for (QChar ch : value)
        WriteLittleEndian(ch.unicode(), 2);
}

void TZTypedWriter::WriteDate(TDateTime value)
{
    WriteTag(vaDate);
    char bytes[8];
    qToLittleEndian(value, bytes);
    WriteBytes(bytes, 8);
}

TZTypedReader::TZTypedReader(QIODevice &stream) : FStream(stream) {}

QByteArray TZTypedReader::ReadBytes(qint64 count)
{
    // Checked before reading, so a forged length is refused without allocating a buffer for it.
    if (count > FStream.bytesAvailable())
        throw EZRuntimeError(QStringLiteral("Чтение за концом потока данных!"));
    QByteArray bytes = FStream.read(count);
    if (bytes.size() != count)
        throw EZRuntimeError(QStringLiteral("Чтение за концом потока данных!"));
    return bytes;
}

quint8 TZTypedReader::ReadTag()
{
    return quint8(ReadBytes(1)[0]);
}

quint32 TZTypedReader::ReadLittleEndian(int size)
{
    const QByteArray bytes = ReadBytes(size);
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

void TZTypedReader::RaiseInvalidValue(quint8 tag) const
{
    throw EZRuntimeError(QStringLiteral("Неверное значение в потоке данных (тип %1)!").arg(tag));
}

qint32 TZTypedReader::ReadIntegerPayload(quint8 tag)
{
    switch (tag) {
    case vaInt8:
        // The casts to qint8 and qint16 restore the sign: FF read as vaInt8 gives -1.
        return qint8(ReadLittleEndian(1));
    case vaInt16:
        return qint16(ReadLittleEndian(2));
    case vaInt32:
        return qint32(ReadLittleEndian(4));
    default:
        RaiseInvalidValue(tag);
    }
}

qint32 TZTypedReader::ReadInteger()
{
    return ReadIntegerPayload(ReadTag());
}

bool TZTypedReader::ReadBoolean()
{
    const quint8 tag = ReadTag();
    if (tag != vaFalse && tag != vaTrue)
        RaiseInvalidValue(tag);
    return tag == vaTrue;
}

QString TZTypedReader::ReadString()
{
    const quint8 tag = ReadTag();
    switch (tag) {
    case vaString:
        return UnicodeFromAnsi(ReadBytes(ReadLittleEndian(1)));
    case vaLString:
        return UnicodeFromAnsi(ReadBytes(ReadLittleEndian(4)));
    case vaUTF8String:
        return QString::fromUtf8(ReadBytes(ReadLittleEndian(4)));
    case vaWString: {
        // The count is doubled as qint64, so a length near 0xFFFFFFFF cannot wrap around.
        const QByteArray bytes = ReadBytes(2 * qint64(ReadLittleEndian(4)));
        QString text(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
        return text;
    }
    default:
        RaiseInvalidValue(tag);
    }
}

TDateTime TZTypedReader::ReadDate()
{
    const quint8 tag = ReadTag();
    // Any other tag is read as an integer number of days; a tag that is not an integer tag raises.
    if (tag != vaDate)
        return ReadIntegerPayload(tag);
    return qFromLittleEndian<double>(ReadBytes(8).constData());
}
