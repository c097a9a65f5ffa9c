/*
 * Round-trip tests for TZTypedWriter and TZTypedReader over in-memory QBuffers. The tests pin the
 * exact bytes written for integers, texts, booleans and dates, then read them back to the same
 * value. Malformed input must surface as EZRuntimeError. A seeded random run checks that mixed
 * sequences read back in the order they were written.
 */
#include "codec/ZTypedStream.h"
#include <QBuffer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

// Runs the write steps against a fresh write-only buffer and returns every byte they produced.
QByteArray Written(const std::function<void(TZTypedWriter &)> &write)
{
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    TZTypedWriter writer(stream);
    write(writer);
    return stream.data();
}

// Reads from a read-only buffer over the bytes and returns whatever the lambda returns, so lambdas
// that only assert inside return 0.
template <class Read>
auto ReadFrom(const QByteArray &bytes, Read read)
{
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    TZTypedReader reader(stream);
    return read(reader);
}

} // namespace

TEST(ZTypedStream, IntegersTakeTheSmallestTag)
{
    // The values sit on both sides of the 8-, 16- and 32-bit signed limits, so the encoded length
    // steps from two to three to five bytes exactly at those boundaries, e.g. 127 takes two bytes
    // and 128 takes three.
    const struct
    {
        qint32 value;
        const char *hex;
    } cases[] = {
        {0, "0200"},
        {5, "0205"},
        {127, "027f"},
        {-128, "0280"},
        {128, "038000"},
        {200, "03c800"},
        {-129, "037fff"},
        {32767, "03ff7f"},
        {-32768, "030080"},
        {32768, "0400800000"},
        {40000, "04409c0000"},
        {-32769, "04ff7fffff"},
        {INT32_MIN, "0400000080"},
        {INT32_MAX, "04ffffff7f"},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = Written([&](TZTypedWriter &w) { w.WriteInteger(c.value); });
        EXPECT_EQ(bytes.toHex(), QByteArray(c.hex)) << c.value;
        EXPECT_EQ(ReadFrom(bytes, [](TZTypedReader &r) { return r.ReadInteger(); }), c.value);
    }
}

TEST(ZTypedStream, TextsBooleansAndDates)
{
    const QString cyrillic300 = QString(300, QChar(u'ж'));
    // Covers ASCII, the empty text, Cyrillic alone and mixed with a digit, and the
    // 255/256-character boundary, where an ASCII text's header grows from two bytes to five.
    const struct
    {
        QString value;
        QByteArray hex;
    } texts[] = {
        {"ab", "06026162"},
        {"", "1200000000"},
        {QStringLiteral("Да"), "12020000001404"
                               "3004"},
        {QStringLiteral("Да1"), "1405000000d094d0b031"},
        {QString(256, 'a'), "0c00010000" + QByteArray(256, 'a').toHex()},
        {QString(255, 'a'), "06ff" + QByteArray(255, 'a').toHex()},
    };
    for (const auto &t : texts) {
        const QByteArray bytes = Written([&](TZTypedWriter &w) { w.WriteString(t.value); });
        EXPECT_EQ(bytes.toHex(), t.hex) << t.value.toStdString();
        EXPECT_EQ(ReadFrom(bytes, [](TZTypedReader &r) { return r.ReadString(); }), t.value);
    }
    // The expected size is one header byte, four count bytes and two bytes for each of the 300
    // characters.
    const QByteArray long16 = Written([&](TZTypedWriter &w) { w.WriteString(cyrillic300); });
    EXPECT_EQ(long16.size(), 1 + 4 + 600);
    EXPECT_EQ(ReadFrom(long16, [](TZTypedReader &r) { return r.ReadString(); }), cyrillic300);

    // 8-bit texts from the server are Windows-1251.
    EXPECT_EQ(ReadFrom(QByteArray::fromHex("0602c0e1"), [](TZTypedReader &r) { return r.ReadString(); }),
              QStringLiteral("Аб"));
    // The same code page applies when the 8-bit text has the longer length header.
    EXPECT_EQ(ReadFrom(QByteArray::fromHex("0c01000000c0"), [](TZTypedReader &r) { return r.ReadString(); }),
              QStringLiteral("А"));

    EXPECT_EQ(Written([](TZTypedWriter &w) {
                  w.WriteBoolean(true);
                  w.WriteBoolean(false);
              }).toHex(),
              "0908");
    ReadFrom(QByteArray::fromHex("0908"), [](TZTypedReader &r) {
        EXPECT_TRUE(r.ReadBoolean());
        EXPECT_FALSE(r.ReadBoolean());
        return 0;
    });

    // A date is a double, and 45000.5 must come back exactly equal.
    const QByteArray date = Written([](TZTypedWriter &w) { w.WriteDate(45000.5); });
    EXPECT_EQ(date.toHex(), "110000000010f9e540");
    EXPECT_EQ(ReadFrom(date, [](TZTypedReader &r) { return r.ReadDate(); }), 45000.5);
    // ReadDate also accepts an integer-encoded value and widens it, so 200 reads back as 200.0.
    EXPECT_EQ(ReadFrom(QByteArray::fromHex("03c800"), [](TZTypedReader &r) { return r.ReadDate(); }), 200.0);
}

TEST(ZTypedStream, MalformedInputRaisesCleanly)
{
    const auto integer = [](TZTypedReader &r) { r.ReadInteger(); };
    const auto boolean = [](TZTypedReader &r) { r.ReadBoolean(); };
    const auto text = [](TZTypedReader &r) { r.ReadString(); };
    const auto date = [](TZTypedReader &r) { r.ReadDate(); };
    // Every case must throw EZRuntimeError rather than crash or return a value; the cases cover
    // truncation, lengths beyond the data, an odd UTF-16 byte count and tags of the wrong kind.
    const struct
    {
        const char *name;
        std::function<void(TZTypedReader &)> read;
        const char *hex;
    } cases[] = {
        {"nothing", integer, ""},
        {"int8 without payload", integer, "02"},
        {"int32 cut", integer, "04010203"},
        {"text tag for an integer", integer, "060161"},
        {"unknown tag", integer, "07"},
        {"integer tag for a boolean", boolean, "0201"},
        {"short string beyond end", text, "060561"},
        {"long string length cut", text, "0c0100"},
        {"long string length huge", text, "0cffffffff41"},
        {"wide string count huge", text, "12ffffff7f4100"},
        {"wide string odd byte", text, "120100000041"},
        {"utf-8 string beyond end", text, "1409000000d094"},
        {"boolean tag for a text", text, "09"},
        {"date cut", date, "11000000"},
        {"text tag for a date", date, "0600"},
    };
    for (const auto &c : cases)
        EXPECT_THROW(ReadFrom(QByteArray::fromHex(c.hex),
                              [&](TZTypedReader &r) {
                                  c.read(r);
                                  return 0;
                              }),
                     EZRuntimeError)
            << c.name;
    // The message for an unknown tag quotes the tag's number.
    try {
        ReadFrom(QByteArray::fromHex("07"), [](TZTypedReader &r) { return r.ReadInteger(); });
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неверное значение в потоке данных (тип 7)!"));
    }
}

TEST(ZTypedStream, RandomValuesRoundTrip)
{
    // A fixed seed makes every run, and any failure, reproducible.
    std::mt19937 random(106);
    for (int round = 0; round < 300; ++round) {
        // Shifting a random 32-bit value right by 0 to 31 spreads magnitudes over every integer
        // width; the signed shift keeps the sign, so a shift of 31 leaves 0 or -1.
        const qint32 integer = qint32(random()) >> (random() % 32);
        QString text;
        // Subtracting one from the array size keeps the terminating null from being picked; the
        // mix has ASCII, Cyrillic, the euro sign, a CJK character and CR LF.
        const char16_t alphabet[] = u"az09 АЯёЁ\u20ac\u4e2d\r\n";
        for (unsigned i = 0, n = random() % 300; i < n; ++i)
            text += QChar(alphabet[random() % (std::size(alphabet) - 1)]);
        const bool flag = random() % 2;
        const QByteArray bytes = Written([&](TZTypedWriter &w) {
            w.WriteInteger(integer);
            w.WriteString(text);
            w.WriteBoolean(flag);
        });
        // Values must be read back in the order they were written.
        ReadFrom(bytes, [&](TZTypedReader &r) {
            EXPECT_EQ(r.ReadInteger(), integer);
            EXPECT_EQ(r.ReadString(), text);
            EXPECT_EQ(r.ReadBoolean(), flag);
            return 0;
        });
    }
}
