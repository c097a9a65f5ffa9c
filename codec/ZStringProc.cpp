/*
 * Packs and unpacks little-endian integers and length-prefixed texts in 1-based binary strings,
 * and adds small helpers for texts joined by CR LF. Every reader first checks the width with
 * CheckWidth, then the bytes left with CheckAvailable or ZCheckCount, and only then decodes with
 * LittleEndian, so a failed check throws before the caller's position moves. Writers go through
 * PrefixedText, which refuses a text too long for its length field before it builds anything.
 */
#include "codec/ZStringProc.h"
#include <cstring>

namespace {

// The message names the routine, so each error shows which reader or writer refused the input.
[[noreturn]] void RaiseIn(const char *routine, const QString &text)
{
    throw EZRuntimeError(QStringLiteral("Ошибка в процедуре %1: %2").arg(QLatin1String(routine), text));
}

[[noreturn]] void RaiseTruncated(const char *routine)
{
    RaiseIn(routine, QStringLiteral("Неожиданный конец двоичной строки!"));
}

void CheckWidth(int N, const char *routine)
{
    if (N < 1 || N > 4)
        RaiseIn(routine, QStringLiteral("Неверное число байт %1!").arg(N));
}

// Bytes left from the 1-based position to the end; negative before the start.
qint64 Remaining(const QByteArray &bytes, qint32 position)
{
    if (position < 1)
        return -1;
    return qint64(bytes.size()) - (qint64(position) - 1);
}

void CheckAvailable(const QByteArray &bytes, qint32 position, qint64 count, const char *routine)
{
    if (Remaining(bytes, position) < count)
        RaiseTruncated(routine);
}

// Builds the value from the highest byte down, so bytes 34 12 with N = 2 give 0x1234. The caller
// must have checked that N bytes remain.
quint32 LittleEndian(const QByteArray &bytes, qint32 position, int N)
{
    quint32 value = 0;
    for (int i = N - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[position - 1 + i]);
    return value;
}

// N = 4 takes its own mask because shifting a 32-bit value by 32 is undefined. Example: 0xAABBCCDD
// with low 0x11 and N = 1 gives 0xAABBCC11.
quint32 WithLowBytes(quint32 value, quint32 low, int N)
{
    const quint32 mask = N == 4 ? 0xFFFFFFFFu : (1u << (8 * N)) - 1;
    return (value & ~mask) | (low & mask);
}

QByteArray PrefixedText(const QByteArray &text, int N, quint32 limit, const char *routine, const QString &error)
{
    if (quint32(text.size()) > limit)
        RaiseIn(routine, error);
    QByteArray result;
    result.reserve(N + text.size());
    // ZValueToBytes resizes the array to N, so the length field lands at the start and the text
    // follows it.
    ZValueToBytes(quint32(text.size()), N, result);
    result += text;
    return result;
}

QByteArray ReadText(const QByteArray &bytes, qint32 &position, int N, const char *routine)
{
    CheckWidth(N, routine);
    CheckAvailable(bytes, position, N, routine);
    const quint32 length = LittleEndian(bytes, position, N);
    // The sum is taken as qint64, so a length field near 0xFFFFFFFF cannot wrap around and pass
    // the check.
    CheckAvailable(bytes, position, qint64(N) + length, routine);
    const QByteArray text = bytes.mid(position - 1 + N, qsizetype(length));
    // The position moves only after both checks have passed, so after a throw it still points at
    // the length field.
    position += N + qint32(length);
    return text;
}

} // namespace

void ZValueToBytes(quint32 value, int N, QByteArray &bytes)
{
    CheckWidth(N, "ZValueToBytes");
    // Whatever the array held before is discarded: it ends with exactly N bytes, lowest first.
    bytes.resize(N);
    for (int i = 0; i < N; ++i)
        bytes[i] = char(quint8(value >> (8 * i)));
}

void ZBytesToValue(const QByteArray &bytes, quint32 &value, int N)
{
    CheckWidth(N, "ZBytesToValue");
    CheckAvailable(bytes, 1, N, "ZBytesToValue");
    // Reads from the first byte of the array; the bytes of the value above N keep their old
    // contents.
    value = WithLowBytes(value, LittleEndian(bytes, 1, N), N);
}

void ZMoveBytes(const void *source, void *destination, int N)
{
    if (N > 0)
        std::memmove(destination, source, size_t(N));
}

void ZReadBytes(const QByteArray &bytes, qint32 &position, quint32 &value, int N)
{
    CheckWidth(N, "ZReadBytes");
    CheckAvailable(bytes, position, N, "ZReadBytes");
    value = WithLowBytes(value, LittleEndian(bytes, position, N), N);
    position += N;
}

quint32 ZGetNBytes(const QByteArray &bytes, qint32 position, int N)
{
    CheckWidth(N, "ZGetNBytes");
    CheckAvailable(bytes, position, N, "ZGetNBytes");
    return LittleEndian(bytes, position, N);
}

// A text longer than 255 bytes raises instead of being cut.
QByteArray StringToZString(const QByteArray &text)
{
    return PrefixedText(text, 1, 255, "StringToZString", QStringLiteral("Ошибка преобразования строки в Z1-строку!"));
}

QByteArray StringToZ2String(const QByteArray &text)
{
    return PrefixedText(text, 2, 65535, "StringToZ2String",
                        QStringLiteral("Ошибка преобразования строки в Z2-строку!"));
}

QByteArray StringToZ12String(const QByteArray &text)
{
    // The empty text takes the long form too: a lone 0 byte is the escape,
    // and the reader would take the next two bytes of the data as a length.
    if (!text.isEmpty() && text.size() < 256)
        return StringToZString(text);
    return QByteArray(1, '\0') + StringToZ2String(text);
}

QByteArray StringToZNString(const QByteArray &text, int N)
{
    CheckWidth(N, "StringToZNString");
    // The same mask as in WithLowBytes: N = 2 allows 65535 bytes, N = 4 the whole 32-bit range.
    const quint32 limit = N == 4 ? 0xFFFFFFFFu : (1u << (8 * N)) - 1;
    return PrefixedText(text, N, limit, "StringToZNString",
                        QStringLiteral("Ошибка преобразования строки в Z%1-строку!").arg(N));
}

QByteArray ZIntegerListToString(const QList<qint32> &list)
{
    return ZListToString(list, [](qint32 item) {
        QByteArray bytes;
        // Negative items go out as their two's-complement bytes, so -1 becomes FF FF FF FF.
        ZValueToBytes(quint32(item), 4, bytes);
        return bytes;
    });
}

QByteArray ZReadZNString(const QByteArray &bytes, qint32 &position, int N)
{
    return ReadText(bytes, position, N, "ZReadZNString");
}

QByteArray ZReadZ12String(const QByteArray &bytes, qint32 &position, int N)
{
    CheckWidth(N, "ZReadZ12String");
    CheckAvailable(bytes, position, N, "ZReadZ12String");
    // Only peeks at the length: a nonzero one lets ReadText read the same field again as a plain
    // Z1 string.
    if (LittleEndian(bytes, position, N) != 0)
        return ReadText(bytes, position, N, "ZReadZ12String");
    position += N;
    // Accepts an escape byte at the very end as the empty text; the writer's own form for it, 00
    // 00 00, reaches the Z2 read below with a length of 0.
    if (Remaining(bytes, position) == 0)
        return QByteArray();
    return ReadText(bytes, position, 2, "ZReadZ12String");
}

QByteArray ZGetZ1String(const QByteArray &bytes, qint32 position)
{
    // The position is taken by value, so the caller's position stays where it was.
    return ReadText(bytes, position, 1, "ZGetZ1String");
}

QByteArray ZGetZ2String(const QByteArray &bytes, qint32 position)
{
    return ReadText(bytes, position, 2, "ZGetZ2String");
}

void ZCheckCount(const QByteArray &bytes, qint32 position, quint32 count, int itemSize, const char *routine)
{
    // The product is taken as qint64, so a count of 0xFFFFFFFF items of 4 bytes is compared
    // without overflow.
    if (Remaining(bytes, position) < qint64(count) * itemSize)
        RaiseTruncated(routine);
}

void ZStringToIntegerList(const QByteArray &bytes, QList<qint32> &list)
{
    // Cleared first, so a refused string leaves the list empty rather than holding older items.
    list.clear();
    const quint32 count = ZGetNBytes(bytes, 1, 4);
    // The count is checked against the bytes behind it before reserve, so a forged count cannot
    // ask for a huge allocation. Item i starts at 5 + 4i.
    ZCheckCount(bytes, 5, count, 4, "ZStringToIntegerList");
    list.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i)
        list.append(qint32(LittleEndian(bytes, qint32(5 + 4 * i), 4)));
}

int ZCountOccurrences(const QString &part, const QString &text)
{
    // An empty part would match at every position without the search ever moving on.
    if (part.isEmpty())
        return 0;
    int count = 0;
    // The search resumes past each match, so matches never overlap: "aa" occurs once in "aaa".
    for (qsizetype at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + part.size()))
        ++count;
    return count;
}

int ZLengthLessOccurrences(const QString &part, const QString &text)
{
    return int(text.size()) - ZCountOccurrences(part, text);
}

int ZTextLengthWithoutCRLF(const QString &text)
{
    // Each CR LF pair counts as one character: "a\r\nb" has 4 characters and gives 3.
    return ZLengthLessOccurrences(QStringLiteral("\r\n"), text);
}

void ZJoinLine(QString &text, const QString &line, int mode)
{
    // Mode 0 puts the line in front and mode 1 after; any other mode leaves a non-empty text
    // unchanged.
    if (text.isEmpty())
        text = line;
    else if (mode == 0)
        text = line + QStringLiteral("\r\n") + text;
    else if (mode == 1)
        text += QStringLiteral("\r\n") + line;
}

void ZAppendLine(const QString &line, QString &text)
{
    // An empty line is skipped, so no blank lines or trailing CR LF appear.
    if (line.isEmpty())
        return;
    if (text.isEmpty())
        text = line;
    else
        text += QStringLiteral("\r\n") + line;
}

void ZAppendWithSeparator(QByteArray &text, const QByteArray &part, bool comma, bool lineBreak)
{
    // Separators go only between parts; with both flags set the separator is ", " followed by CR
    // LF.
    if (!text.isEmpty()) {
        if (comma)
            text += ", ";
        if (lineBreak)
            text += "\r\n";
    }
    text += part;
}

bool ZIsBlank(const QString &text)
{
    // Every character at or below the space, control characters included, counts as blank; the
    // empty text is blank too.
    for (QChar ch : text)
        if (ch > QChar(u' '))
            return false;
    return true;
}

QString ZFoldText(const QString &text)
{
    // Capitalising first turns a lower-case ё into Ё, so the replacement covers both cases.
    return text.toUpper().replace(QChar(u'Ё'), QChar(u'Е'));
}

QString ZPadText(const QString &text, QChar ch, int width, int mode)
{
    // A text at least as wide as the width is returned whole, never cut.
    if (text.size() >= width)
        return text;
    const QString padding(width - text.size(), ch);
    // Mode 0 pads on the left ("7", '0', width 3 gives "007"), mode 1 on the right; any other mode
    // gives the empty text when padding is needed.
    if (mode == 0)
        return padding + text;
    if (mode == 1)
        return text + padding;
    return QString();
}

int ZMinPos(int a, int b)
{
    // Values of 0 or below mean "not found": (0, 5) gives 5, (3, 0) gives 3 and (3, 2) gives 2.
    if (a <= 0 || (b > 0 && b < a))
        return b;
    return a;
}

bool ZSplitText(const QString &separator, const QString &text, QString &head, QString &tail, bool charSet)
{
    int position = 0; // 1-based, 0 when not found
    if (charSet) {
        for (QChar ch : separator)
            position = ZMinPos(position, int(text.indexOf(ch)) + 1);
    } else if (!separator.isEmpty()) {
        position = int(text.indexOf(separator)) + 1;
    }
    // Without a separator the whole text goes to the head and the tail is emptied.
    if (position <= 0) {
        head = text;
        tail.clear();
        return false;
    }
    // With a character set only the one matched character is dropped; "a;b,c" splits into "a" and
    // "b,c".
    const int skip = charSet ? 1 : int(separator.size());
    head = text.left(position - 1);
    tail = text.mid(position - 1 + skip);
    return true;
}
