#pragma once
// The program's binary string format and the text routines around it.
//
// A binary string is 8-bit (QByteArray; texts in it are Windows-1251, see
// platform/core/AnsiText.h). Positions are 1-based and readers advance a
// running position. Every reader checks what it reads against the bytes
// that remain and raises EZRuntimeError instead of reading past the end:
// binary strings come from the server and from stored data.
//
// Forms (integers little-endian, unsigned):
//   raw integer  the N low-order bytes of the value, N = 1..4
//   Z1           1 length byte + bytes (at most 255)
//   Z2           2 length bytes + bytes (at most 65535)
//   ZN           N length bytes + bytes
//   Z12          below 256 bytes as Z1, otherwise a 0 byte and the text as Z2
//   integer list 4-byte count + 4-byte items
//   object list  4-byte count + items in a caller's form
#include "codec/ZSystem.h"
#include <QByteArray>
#include <QList>
#include <QString>

// --- Byte packing ---------------------------------------------------------

// The string becomes the N low-order bytes of the value.
void ZValueToBytes(quint32 value, int N, QByteArray &bytes);
// Replaces the N low-order bytes of the value with the first N bytes of the string.
void ZBytesToValue(const QByteArray &bytes, quint32 &value, int N);
// Moves N bytes; the areas may overlap.
void ZMoveBytes(const void *source, void *destination, int N);
// Replaces the N low-order bytes of the value with N bytes at the position; position += N.
void ZReadBytes(const QByteArray &bytes, qint32 &position, quint32 &value, int N);
// The integer made of N bytes at the position; the position does not move.
quint32 ZGetNBytes(const QByteArray &bytes, qint32 position, int N);

// --- Writers --------------------------------------------------------------

QByteArray StringToZString(const QByteArray &text);
QByteArray StringToZ2String(const QByteArray &text);
QByteArray StringToZ12String(const QByteArray &text);
QByteArray StringToZNString(const QByteArray &text, int N);
QByteArray ZIntegerListToString(const QList<qint32> &list);

// The object-list form: writeItem(item) gives one item's string.
template <class List, class ItemWriter>
QByteArray ZListToString(const List &list, ItemWriter writeItem)
{
    QByteArray result;
    ZValueToBytes(quint32(list.size()), 4, result);
    for (const auto &item : list)
        result += writeItem(item);
    return result;
}

// --- Readers --------------------------------------------------------------

QByteArray ZReadZNString(const QByteArray &bytes, qint32 &position, int N);
inline QByteArray ZCopyZNString(const QByteArray &bytes, qint32 &position, int N)
{
    return ZReadZNString(bytes, position, N);
}
inline QByteArray ZReadZ4String(const QByteArray &bytes, qint32 &position)
{
    return ZReadZNString(bytes, position, 4);
}
// Reads the Z12 form (N = 1): a length 0 is the escape to a 2-byte length.
// An escape byte that ends the string stands for the empty text.
QByteArray ZReadZ12String(const QByteArray &bytes, qint32 &position, int N = 1);
QByteArray ZGetZ1String(const QByteArray &bytes, qint32 position);
QByteArray ZGetZ2String(const QByteArray &bytes, qint32 position);
void ZStringToIntegerList(const QByteArray &bytes, QList<qint32> &list);

// Checks a count read from a binary string against the bytes that remain
// behind it, each item taking at least itemSize bytes.
void ZCheckCount(const QByteArray &bytes, qint32 position, quint32 count, int itemSize, const char *routine);

// The object-list form read from position 1: readItem(bytes, position)
// returns one item and must advance the position.
template <class List, class ItemReader>
void ZStringToList(const QByteArray &bytes, List &list, ItemReader readItem)
{
    list.clear();
    qint32 position = 1;
    quint32 count = 0;
    ZReadBytes(bytes, position, count, 4);
    ZCheckCount(bytes, position, count, 1, "ZStringToList");
    list.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        const qint32 before = position;
        list.append(readItem(bytes, position));
        if (position <= before)
            throw EZRuntimeError(QStringLiteral("Ошибка в процедуре ZStringToList: элемент списка не прочитан!"));
    }
}

// --- Text routines --------------------------------------------------------

int ZCountOccurrences(const QString &part, const QString &text);
int ZLengthLessOccurrences(const QString &part, const QString &text);
int ZTextLengthWithoutCRLF(const QString &text);
void ZJoinLine(QString &text, const QString &line, int mode);
void ZAppendLine(const QString &line, QString &text);
inline void ZAppendLineW(const QString &line, QString &text)
{
    ZAppendLine(line, text);
}
void ZAppendWithSeparator(QByteArray &text, const QByteArray &part, bool comma, bool lineBreak);
bool ZIsBlank(const QString &text);
// The form in which patients' names are compared, by the client and the
// server alike: Unicode capitals (Cyrillic included), with Ё read as Е.
QString ZFoldText(const QString &text);
QString ZPadText(const QString &text, QChar ch, int width, int mode);
int ZMinPos(int a, int b);
bool ZSplitText(const QString &separator, const QString &text, QString &head, QString &tail, bool charSet);
