#pragma once
// Typed value encoding of streamed records and value bags: each value is one
// tag byte and its payload, integers little-endian. The server reads and
// writes the same bytes, so the writer's choice of tag is part of the format.
//
// The reader treats its input as hostile: an unexpected tag, a length beyond
// the end of the stream or a cut payload raises EZRuntimeError before
// anything is allocated or read.
#include "codec/ZSystem.h"
#include <QByteArray>
#include <QString>

class QIODevice;

enum TZValueType : quint8 {
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaString = 6,
    vaFalse = 8,
    vaTrue = 9,
    vaLString = 12,
    vaDate = 17,
    vaWString = 18,
    vaUTF8String = 20,
};

// Date-times travel as days since 30.12.1899, the fraction the time of day.
using TDateTime = double;

class TZTypedWriter
{
public:
    explicit TZTypedWriter(QIODevice &stream);

    // The smallest of vaInt8, vaInt16, vaInt32 that holds the value.
    void WriteInteger(qint32 value);
    void WriteBoolean(bool value);
    // vaString/vaLString for 7-bit texts, vaUTF8String when UTF-8 is shorter
    // than UTF-16 and not plain 7-bit, else vaWString.
    void WriteString(const QString &value);
    void WriteDate(TDateTime value);

private:
    void WriteBytes(const char *data, qint64 size);
    void WriteTag(TZValueType tag);
    void WriteLittleEndian(quint32 value, int size);

    QIODevice &FStream;
};

class TZTypedReader
{
public:
    // The stream must be random-access (a memory buffer or a file).
    explicit TZTypedReader(QIODevice &stream);

    qint32 ReadInteger();
    bool ReadBoolean();
    // vaString and vaLString bytes are Windows-1251.
    QString ReadString();
    // vaDate, or an integer number of days.
    TDateTime ReadDate();

private:
    quint8 ReadTag();
    QByteArray ReadBytes(qint64 count);
    quint32 ReadLittleEndian(int size);
    qint32 ReadIntegerPayload(quint8 tag);
    [[noreturn]] void RaiseInvalidValue(quint8 tag) const;

    QIODevice &FStream;
};
