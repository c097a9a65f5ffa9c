/*
 * Tests the length-prefixed binary strings: writers that put a little-endian byte count before the
 * text, readers that walk a 1-based running position passed by reference, and list encodings built
 * on them. Malformed and random inputs must either decode inside the data or raise an
 * EZRuntimeError. Later tests cover the text helpers for counting, joining, padding, folding case
 * and splitting.
 */
#include "codec/ZStringProc.h"
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EZRuntimeError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(ZStringProc, WritersGiveTheLengthPrefixedForms)
{
    const QByteArray text300(300, 'x');
    struct Case
    {
        QByteArray encoded, expected;
    };
    // Z1 uses a one-byte length, Z2 a two-byte little-endian one and ZN an N-byte one. Z12 writes
    // short texts with one byte; for 300 it writes escape 00 and then 0x012c. The empty Z12 takes
    // the long form, 000000. Integer lists use a 4-byte count and 4-byte items, with -1 as
    // ffffffff.
    const Case cases[] = {
        {StringToZString(""), Hex("00")},
        {StringToZString("ab"), Hex("026162")},
        {StringToZ2String("abc"), Hex("0300616263")},
        {StringToZ12String("ab"), Hex("026162")},
        {StringToZ12String(text300), Hex("002c01") + text300},
        {StringToZ12String(""), Hex("000000")},
        {StringToZNString("ab", 3), Hex("0200006162")},
        {StringToZNString("", 4), Hex("00000000")},
        {ZIntegerListToString({1, 2}), Hex("020000000100000002000000")},
        {ZIntegerListToString({}), Hex("00000000")},
        {ZIntegerListToString({-1}), Hex("01000000ffffffff")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.encoded.toHex(), c.expected.toHex());
    // 255 is the longest Z1 text: one length byte plus 255 bytes.
    EXPECT_EQ(StringToZString(QByteArray(255, 'a')).size(), 256);
}

TEST(ZStringProc, WritersRefuseTextsOverTheirLimit)
{
    EXPECT_EQ(ErrorOf([] { StringToZString(QByteArray(256, 'a')); }),
              QStringLiteral("Ошибка в процедуре StringToZString: Ошибка преобразования строки в Z1-строку!"));
    EXPECT_EQ(ErrorOf([] { StringToZ2String(QByteArray(65536, 'a')); }),
              QStringLiteral("Ошибка в процедуре StringToZ2String: Ошибка преобразования строки в Z2-строку!"));
    // The Z12 writer reports its overflow under the Z2 writer's name.
    EXPECT_EQ(ErrorOf([] { StringToZ12String(QByteArray(65536, 'a')); }),
              QStringLiteral("Ошибка в процедуре StringToZ2String: Ошибка преобразования строки в Z2-строку!"));
    // A one-byte prefix cannot carry 256: the low byte alone would corrupt the data.
    EXPECT_EQ(ErrorOf([] { StringToZNString(QByteArray(256, 'a'), 1); }),
              QStringLiteral("Ошибка в процедуре StringToZNString: Ошибка преобразования строки в Z1-строку!"));
}

TEST(ZStringProc, ReadersWalkARunningPosition)
{
    const QByteArray long300(300, 'y');
    const QByteArray data = StringToZString("один") + StringToZ2String("") + StringToZ12String(long300)
                            + StringToZ12String("") + StringToZNString("z", 4) + StringToZ12String("end");
    // Positions start at 1. After "один" (8 UTF-8 bytes) it moves past the length byte and the
    // text.
    qint32 position = 1;
    EXPECT_EQ(ZReadZNString(data, position, 1), QByteArray("один"));
    EXPECT_EQ(position, 1 + 1 + 8);
    // A copy of an empty Z2 string still moves the position past its two-byte prefix, so the next
    // read starts at the Z12 string.
    EXPECT_EQ(ZCopyZNString(data, position, 2), QByteArray());
    EXPECT_EQ(ZReadZ12String(data, position), long300);
    EXPECT_EQ(ZReadZ12String(data, position), QByteArray());
    EXPECT_EQ(ZReadZ4String(data, position), QByteArray("z"));
    EXPECT_EQ(ZReadZ12String(data, position), QByteArray("end"));
    // After the last string the position is one past the final byte.
    EXPECT_EQ(position, data.size() + 1);

    // The short form of the empty text, a lone escape byte at the end of the data.
    position = 3;
    // Position 3 is the 00 byte; with nothing after it, it reads as empty and moves the position
    // by one.
    EXPECT_EQ(ZReadZ12String(Hex("016100"), position), QByteArray());
    EXPECT_EQ(position, 4);

    // These readers take a fixed position instead of a running one, so position 2 skips the
    // leading ff.
    EXPECT_EQ(ZGetZ1String(Hex("ff026162"), 2), QByteArray("ab"));
    EXPECT_EQ(ZGetZ2String(Hex("ff02006162"), 2), QByteArray("ab"));
}

TEST(ZStringProc, BytePackingTakesTheLowOrderBytes)
{
    QByteArray bytes;
    // Only the low 3 bytes are written, lowest first: 0x04030201 gives 01 02 03.
    ZValueToBytes(0x04030201u, 3, bytes);
    EXPECT_EQ(bytes, Hex("010203"));

    quint32 value = 0xAABBCCDDu;
    ZBytesToValue(Hex("1122"), value, 2);
    EXPECT_EQ(value, 0xAABB2211u); // the other bytes stay

    qint32 position = 2;
    // Reading from position 2 takes 01 02 03 into the low three bytes. The top byte AA is left
    // over from the previous call, and the position moves by 3 to 5.
    ZReadBytes(Hex("00010203"), position, value, 3);
    EXPECT_EQ(value, 0xAA030201u);
    EXPECT_EQ(position, 5);
    EXPECT_EQ(ZGetNBytes(Hex("00ffff"), 2, 2), 0xFFFFu);

    quint32 target = 0;
    const quint32 source = 0x01020304u;
    ZMoveBytes(&source, &target, 4);
    EXPECT_EQ(target, source);
}

TEST(ZStringProc, ListsRoundTrip)
{
    // The list starts non-empty to show that reading replaces its contents rather than appending.
    QList<qint32> list{99};
    ZStringToIntegerList(ZIntegerListToString({1, 2, -7, INT32_MIN}), list);
    EXPECT_EQ(list, (QList<qint32>{1, 2, -7, INT32_MIN}));
    ZStringToIntegerList(ZIntegerListToString({}), list);
    EXPECT_TRUE(list.isEmpty());

    const QList<QByteArray> words{"а", "", QByteArray(70, 'b')};
    // The list writer takes the item writer, and the reader takes an item reader that advances the
    // shared position.
    const QByteArray data = ZListToString(words, StringToZString);
    QList<QByteArray> back;
    ZStringToList(data, back,
                  [](const QByteArray &bytes, qint32 &position) { return ZReadZNString(bytes, position, 1); });
    EXPECT_EQ(back, words);
}

// Binary strings come from the server and from stored data: a bad one must
// give an error, never a read past the end or a huge allocation.
TEST(ZStringProc, MalformedInputRaisesCleanly)
{
    const auto readZ1 = [](const char *hex) {
        qint32 p = 1;
        ZReadZNString(Hex(hex), p, 1);
    };
    const auto readZ2 = [](const char *hex) {
        qint32 p = 1;
        ZReadZNString(Hex(hex), p, 2);
    };
    const auto readZ12 = [](const char *hex) {
        qint32 p = 1;
        ZReadZ12String(Hex(hex), p);
    };
    const auto intList = [](const char *hex) {
        QList<qint32> l;
        ZStringToIntegerList(Hex(hex), l);
    };
    const auto objList = [](const char *hex) {
        QList<QByteArray> l;
        ZStringToList(Hex(hex), l, [](const QByteArray &b, qint32 &p) { return ZReadZNString(b, p, 1); });
    };
    const auto stuckList = [](const char *hex) {
        QList<int> l;
        ZStringToList(Hex(hex), l, [](const QByteArray &, qint32 &) { return 0; });
    };
    struct Case
    {
        const char *name;
        std::function<void(const char *)> read;
        const char *input;
    };
    const Case cases[] = {
        {"empty Z1", readZ1, ""},
        {"Z1 length beyond end", readZ1, "0561"},
        {"Z2 prefix cut", readZ2, "05"},
        {"Z2 length beyond end", readZ2, "ffff6162"},
        {"Z12 escape with one byte", readZ12, "0001"},
        {"Z12 long form beyond end", readZ12, "0010006162"},
        {"integer list from nothing", intList, ""},
        {"integer list cut", intList, "0200000001000000"},
        {"integer list huge count", intList, "ffffffff"},
        {"object list huge count", objList, "ffffff7f00"},
        {"object list item beyond end", objList, "010000000361"},
        {"item reader that does not advance", stuckList, "0100000000"},
    };
    for (const Case &c : cases)
        EXPECT_THROW(c.read(c.input), EZRuntimeError) << c.name;

    EXPECT_THROW(ZGetNBytes(Hex("0102"), 2, 2), EZRuntimeError);
    // Position 0 lies before the first byte of a 1-based layout.
    EXPECT_THROW(ZGetZ1String(Hex("00"), 0), EZRuntimeError);
    // Five bytes are asked for where only four exist from position 1.
    EXPECT_THROW(ZGetNBytes(Hex("01020304"), 1, 5), EZRuntimeError);
    EXPECT_EQ(ErrorOf([] {
                  qint32 p = 1;
                  ZReadZNString(Hex("0361"), p, 1);
              }),
              QStringLiteral("Ошибка в процедуре ZReadZNString: Неожиданный конец двоичной строки!"));
}

TEST(ZStringProc, RandomAndMutatedInputsDecodeOrRaise)
{
    // A fixed seed makes every run see the same 3000 inputs.
    std::mt19937 random(1105);
    const QByteArray valid = StringToZString("abc") + StringToZ12String(QByteArray(300, 'q'))
                             + ZIntegerListToString({1, 2, 3}) + StringToZ2String("xyz");
    int decoded = 0;
    int raised = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray input = valid;
        // Even rounds use up to 24 random bytes; odd rounds change three bytes of a valid stream
        // and then cut it at a random length.
        if (round % 2 == 0) {
            input.resize(std::uniform_int_distribution<int>(0, 24)(random));
            for (char &b : input)
                b = char(random());
        } else {
            for (int i = 0; i < 3; ++i)
                input[std::uniform_int_distribution<int>(0, int(input.size()) - 1)(random)] = char(random());
            input.truncate(std::uniform_int_distribution<int>(0, int(input.size()))(random));
        }
        // Any start from 1 up to one past the end is allowed.
        const qint32 start = std::uniform_int_distribution<int>(1, int(input.size()) + 1)(random);
        // A read that returns took its text from the bytes just before the
        // new position, inside the input.
        const auto readsInside = [&](const std::function<QByteArray(qint32 &)> &read) {
            qint32 p = start;
            try {
                const QByteArray text = read(p);
                ++decoded;
                EXPECT_GT(p, start) << "round " << round;
                EXPECT_LE(p, input.size() + 1) << "round " << round;
                EXPECT_EQ(text, input.mid(p - 1 - text.size(), text.size())) << "round " << round;
            } catch (const EZRuntimeError &) {
                ++raised;
            }
        };
        // The prefix width cycles through 1 to 4 across rounds.
        readsInside([&](qint32 &p) { return ZReadZNString(input, p, 1 + round % 4); });
        readsInside([&](qint32 &p) { return ZReadZ12String(input, p); });
        try {
            QList<qint32> list;
            ZStringToIntegerList(input, list);
            // Each decoded integer needs 4 bytes, so a list that decodes can hold no more than
            // size/4 items.
            EXPECT_LE(list.size() * 4, input.size()) << "round " << round;
        } catch (const EZRuntimeError &) {
            ++raised;
        }
    }
    // Both outcomes were met.
    EXPECT_GT(decoded, 0);
    // Requires both outcomes, so the checks above were actually exercised.
    EXPECT_GT(raised, 0);
}

TEST(ZStringProc, CountingAndJoiningLines)
{
    // Matches do not overlap: "aaaaa" holds two "aa", and an empty pattern counts zero.
    EXPECT_EQ(ZCountOccurrences("aa", "aaaaa"), 2); // non-overlapping
    EXPECT_EQ(ZCountOccurrences("", "abc"), 0);
    // 4 characters minus 2 of "b" gives 2; "abc\r\ndef" minus its CRLF gives 7.
    EXPECT_EQ(ZLengthLessOccurrences("b", "abcb"), 2);
    EXPECT_EQ(ZTextLengthWithoutCRLF("abc\r\ndef"), 7);

    struct Join
    {
        QString text, line;
        int mode;
        QString expected;
    };
    // Mode 0 puts the line first, mode 1 last and mode 2 keeps the old text; an empty text takes
    // the line in mode 0.
    const Join joins[] = {
        {"", "new", 0, "new"},
        {"old", "new", 0, "new\r\nold"},
        {"old", "new", 1, "old\r\nnew"},
        {"old", "new", 2, "old"},
    };
    for (Join j : joins) {
        ZJoinLine(j.text, j.line, j.mode);
        EXPECT_EQ(j.text, j.expected);
    }

    QString text;
    ZAppendLine("", text);
    ZAppendLineW("a", text);
    ZAppendLine("", text);
    ZAppendLine("b", text);
    // Empty lines add nothing, and CRLF goes only between non-empty lines.
    EXPECT_EQ(text, "a\r\nb");

    QByteArray ansi;
    ZAppendWithSeparator(ansi, "a", true, true);
    ZAppendWithSeparator(ansi, "b", true, false);
    ZAppendWithSeparator(ansi, "c", false, true);
    ZAppendWithSeparator(ansi, "d", false, false);
    // Nothing comes before the first item. "b" with (true, false) is preceded by ", ", "c" with
    // (false, true) by CRLF, and "d" with neither by nothing.
    EXPECT_EQ(ansi, QByteArray("a, b\r\ncd"));
}

TEST(ZStringProc, BlankPadAndMinPos)
{
    EXPECT_TRUE(ZIsBlank(""));
    EXPECT_TRUE(ZIsBlank(" \t\r\n"));
    EXPECT_FALSE(ZIsBlank(" x "));

    // Mode 0 pads on the left and mode 1 on the right. In mode 2 a short text gives "", while a
    // text already at the width comes back as it is.
    EXPECT_EQ(ZPadText("7", '0', 3, 0), "007");
    EXPECT_EQ(ZPadText("7", ' ', 3, 1), "7  ");
    EXPECT_EQ(ZPadText("7", ' ', 3, 2), "");
    EXPECT_EQ(ZPadText("1234", '0', 3, 2), "1234");

    // ZMinPos returns the smaller of two positive positions; a zero or negative argument yields
    // the other one, so (-1, 0) gives 0.
    const int minPos[][3] = {{0, 5, 5}, {-1, 0, 0}, {3, 0, 3}, {3, 2, 2}, {2, 3, 2}};
    for (const auto &m : minPos)
        EXPECT_EQ(ZMinPos(m[0], m[1]), m[2]) << m[0] << "," << m[1];
}

TEST(ZStringProc, FoldedNamesIgnoreCaseAndYo)
{
    const struct
    {
        const char *Text;
        const char *Folded;
    } cases[] = {
        {"комарова", "КОМАРОВА"},
        {"КОМАРОВА", "КОМАРОВА"},
        {"Комарова-Фёдорова", "КОМАРОВА-ФЕДОРОВА"},
        {"ёлкин", "ЕЛКИН"},
        {"ЁЛКИН", "ЕЛКИН"},
        {"Smith", "SMITH"},
        {"o'Брайен", "O'БРАЙЕН"},
        {"эЮя ъ", "ЭЮЯ Ъ"},
        {"12/25", "12/25"},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString folded = QString::fromUtf8(c.Folded);
        EXPECT_EQ(ZFoldText(QString::fromUtf8(c.Text)), folded) << c.Text;
        // Folding twice changes nothing: the server may fold what the client folded.
        EXPECT_EQ(ZFoldText(folded), folded) << c.Folded;
    }
}

TEST(ZStringProc, SplitText)
{
    struct Case
    {
        QString separator, text;
        bool charSet, found;
        QString head, tail;
    };
    // Without charSet the whole separator splits the text; with it, any single one of its
    // characters does, so "a b, c" splits at the space. When no separator is found, found is
    // false, the head is the whole text and the tail is empty.
    const Case cases[] = {
        {", ", "a, b", false, true, "a", "b"},     {", ", "a b, c", false, true, "a b", "c"},
        {", ", "a b, c", true, true, "a", "b, c"}, {", ", "a,b c", true, true, "a", "b c"},
        {";", "abc", false, false, "abc", ""},     {";", "abc;", true, true, "abc", ""},
    };
    for (const Case &c : cases) {
        QString head = "?", tail = "?";
        EXPECT_EQ(ZSplitText(c.separator, c.text, head, tail, c.charSet), c.found) << c.text.toStdString();
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(tail, c.tail);
    }
}
