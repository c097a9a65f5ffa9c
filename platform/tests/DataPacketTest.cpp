/*
 * Checks the packet codec from end to end. TDataPacket and TDeltaPacket write their fields and
 * their rows or changes with Encode, and Decode reads the bytes back or raises EDatabaseError
 * carrying PacketFormatErrorText. The helpers build a sample with a column for each field type and
 * patch single bytes of a good encoding. They also require that any decoded packet writes back
 * byte for byte. A random-mutation test feeds the same bytes to both decoders and to
 * TClientDataSet::SetData, which must load only what TDataPacket::Decode accepts.
 */
#include "platform/dataset/DataPacket.h"
#include "platform/dataset/ClientDataSet.h"
#include <QDataStream>
#include <QIODevice>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>

namespace {

QList<TPacketField> AllTypes()
{
    return {
        {"S", ftSmallint, 0, pfaKey}, {"I", ftInteger, 0, pfaKey | pfaRequired},
        {"L", ftLargeint, 0, 0},      {"B", ftBoolean, 0, 0},
        {"F", ftFloat, 0, 0},         {"Name", ftString, 30, 0},
        {"Data", ftBlob, 0, 0},       {"At", ftDateTime, 0, 0},
        {"Extra", ftInteger, 0, 0}, // a ninth column: the null bits take two bytes
    };
}

TDataPacket SamplePacket()
{
    TDataPacket p;
    p.Fields = AllTypes();
    // Row 0 holds extremes: the smallint minimum, the 32-bit maximum, and the 64-bit minimum
    // written as a literal minus one because 9223372036854775808 does not fit a signed literal,
    // plus non-ASCII text and a blob with a zero byte. Row 1 is all null. Row 2 holds zeros,
    // false, empty text and an empty blob, with only the last column null.
    p.Rows = {
        {-32768, 2147483647, Q_INT64_C(-9223372036854775807) - 1, true, -1.5, QStringLiteral("Ёлкин Пётр"),
         QByteArray("\x00\xff\x10", 3), 45000.25, 9},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {7, 0, 0, false, 0.0, QString(""), QByteArray(""), 0.0, QVariant()},
    };
    return p;
}

// Passes only on EDatabaseError with exactly the format-error text; a successful decode fails and
// prints the accepted bytes in hex.
void ExpectFormatError(const QByteArray &bytes)
{
    try {
        TDataPacket::Decode(bytes);
        ADD_FAILURE() << "decoded " << bytes.toHex().constData();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), PacketFormatErrorText());
    }
}

// A packet of one Boolean row whose null bits and value are the two bytes.
QByteArray Flag(const QByteArray &nullBitsAndValue)
{
    TDataPacket p;
    p.Fields = {{"B", ftBoolean, 0, 0}};
    p.Rows = {{true}};
    // The single row is true and has no nulls, so the encoding ends with its null-bits byte
    // followed by the Boolean byte, and replacing the last two bytes sets both.
    QByteArray bytes = p.Encode();
    bytes.replace(bytes.size() - 2, 2, nullBitsAndValue);
    return bytes;
}

// What any decoded packet must satisfy: no value, row or change longer than
// the bytes it came from, and the same bytes when written again.
template <class TPacket>
void ExpectCanonical(const TPacket &packet, const QByteArray &bytes, const std::function<int(const TPacket &)> &rows,
                     const std::function<QList<QVariantList>(const TPacket &)> &values)
{
    // Each row costs at least one byte, so more rows than input bytes could only come from
    // trusting a count.
    EXPECT_LE(rows(packet), bytes.size());
    for (const QVariantList &row : values(packet))
        for (const QVariant &v : row) {
            if (v.typeId() == QMetaType::QString) {
                // Text is bounded at two bytes per QChar, the UTF-16 size; byte arrays are bounded
                // by the input length itself.
                EXPECT_LE(v.toString().size() * 2, bytes.size());
            }
            if (v.typeId() == QMetaType::QByteArray) {
                EXPECT_LE(v.toByteArray().size(), bytes.size());
            }
        }
    // Equal bytes mean every decodable input has exactly one spelling; hex makes a mismatch
    // readable.
    EXPECT_EQ(packet.Encode().toHex(), bytes.toHex());
}

} // namespace

TEST(DataPacket, RoundTripsEveryTypeAndNulls)
{
    const TDataPacket p = SamplePacket();
    const TDataPacket back = TDataPacket::Decode(p.Encode());
    EXPECT_EQ(back.Fields, p.Fields);
    ASSERT_EQ(back.Rows.size(), 3);
    EXPECT_EQ(back.Rows[0], p.Rows[0]);
    // Nine null variants must come back null in every column, whatever its type.
    for (const QVariant &v : back.Rows[1])
        EXPECT_TRUE(v.isNull());
    EXPECT_EQ(back.Rows[2][5].toString(), QString("")); // an empty text is not null
    EXPECT_FALSE(back.Rows[2][5].isNull());
    EXPECT_FALSE(back.Rows[2][6].isNull());
}

TEST(DataPacket, ReadsWhatQDataStreamWrites)
{
    // Both ends may write packets with QDataStream: the layout must agree.
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // The version, the little-endian order and the 64-bit doubles must match what the decoder
    // reads, or the same values would be laid out differently.
    s.setVersion(QDataStream::Qt_6_4);
    s.setByteOrder(QDataStream::LittleEndian);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    // Header: magic, format version 1, flags 0 and three fields; each field is then name, type
    // byte, 32-bit size and attribute byte.
    s << quint32(DataPacketMagic) << quint16(1) << quint16(0) << quint16(3);
    s << QString("CD") << quint8(ftInteger) << qint32(0) << quint8(pfaKey);
    s << QString("Family") << quint8(ftString) << qint32(40) << quint8(0);
    s << QString("At") << quint8(ftDateTime) << qint32(0) << quint8(0);
    s << qint32(2);
    // The null-bits byte 0 comes first, then every value; a QString goes as a 32-bit byte length
    // followed by UTF-16, and the date-time goes as the double 1.5.
    s << quint8(0) << qint32(12) << QString("Иванов") << 1.5;
    // Null bits 0x06 set bits 1 and 2, so Family and At are null and only CD's value follows.
    s << quint8(0x06) << qint32(13);
    const TDataPacket p = TDataPacket::Decode(bytes);
    ASSERT_EQ(p.Rows.size(), 2);
    EXPECT_EQ(p.Fields[1], (TPacketField{"Family", ftString, 40, 0}));
    EXPECT_EQ(p.Rows[0], (QVariantList{12, QString("Иванов"), 1.5}));
    EXPECT_EQ(p.Rows[1], (QVariantList{13, QVariant(), QVariant()}));
}

TEST(DataPacket, DeltaRoundTrips)
{
    TDeltaPacket d;
    d.Fields = {{"CD", ftInteger, 0, pfaKey}, {"Name", ftString, 10, 0}};
    // Each change carries a kind, the original values, a per-field boolean list and the current
    // values. An insert has no originals and a delete has no current values, and all three changes
    // must survive unchanged, the null original included.
    d.Changes = {
        {dkInsert, {}, {true, true}, {5, QString("Новый")}},
        {dkModify, {6, QString("Старый")}, {true, false}, {60, QString("Старый")}},
        {dkDelete, {7, QVariant()}, {}, {}},
    };
    const TDeltaPacket back = TDeltaPacket::Decode(d.Encode());
    EXPECT_EQ(back.Fields, d.Fields);
    EXPECT_EQ(back.Changes, d.Changes);
}

TEST(DataPacket, ConvertsValuesToTheColumnType)
{
    EXPECT_EQ(PacketValue(ftSmallint, QString("12")), QVariant(12));
    // Any nonzero integer becomes true for a Boolean column.
    EXPECT_EQ(PacketValue(ftBoolean, 2), QVariant(true));
    EXPECT_EQ(PacketValue(ftString, QByteArray("\xC0", 1)), QVariant(QString("А"))); // Windows-1251
    // A date-time becomes a day count plus the fraction of the day: 1 January 1900 is day 2 and
    // noon adds 0.5, giving 2.5.
    EXPECT_EQ(PacketValue(ftDateTime, QDateTime(QDate(1900, 1, 1), QTime(12, 0))), QVariant(2.5));
    // 40000 exceeds the smallint maximum 32767, so it is refused rather than wrapped.
    EXPECT_THROW(PacketValue(ftSmallint, 40000), EDatabaseError);
    EXPECT_THROW(PacketValue(ftInteger, QString("12a")), EDatabaseError);
    EXPECT_THROW(PacketValue(ftInteger, 1.5), EDatabaseError);
}

// A real number for an integer column converts only when it is whole and
// within the column's range; beyond 64 bits, NaN and the infinities are
// refused before any cast (the sanitizer build halts on a cast out of range).
TEST(DataPacket, RealNumbersForIntegerColumnsConvertOnlyWithinTheirRange)
{
    // 2^63 is exact as a double. Its negation is qint64's minimum and converts, while 2^63 itself
    // is one past the maximum and is refused. 9007199254740992 is 2^53, which a double also holds
    // exactly.
    constexpr double TwoTo63 = 9223372036854775808.0;
    constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        TFieldType Type;
        double Value;
        std::optional<QVariant> Converted; // none: refused
    } cases[] = {
        {ftLargeint, -TwoTo63, QVariant(std::numeric_limits<qint64>::min())},
        {ftLargeint, 9007199254740992.0, QVariant(Q_INT64_C(9007199254740992))},
        {ftLargeint, TwoTo63, std::nullopt},
        {ftLargeint, -TwoTo63 * 2, std::nullopt},
        {ftLargeint, 1e300, std::nullopt},
        {ftLargeint, Nan, std::nullopt},
        {ftLargeint, Infinity, std::nullopt},
        {ftLargeint, -Infinity, std::nullopt},
        {ftInteger, -2147483648.0, QVariant(std::numeric_limits<qint32>::min())},
        {ftInteger, 2147483648.0, std::nullopt},
        {ftInteger, 1e19, std::nullopt},
        {ftInteger, Nan, std::nullopt},
        {ftSmallint, 32767.0, QVariant(32767)},
        {ftSmallint, -1e19, std::nullopt},
        {ftSmallint, -Infinity, std::nullopt},
        {ftBoolean, 2.0, QVariant(true)},
        {ftBoolean, 1e19, std::nullopt},
        {ftBoolean, Nan, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Type) << " " << c.Value);
        if (c.Converted)
            EXPECT_EQ(PacketValue(c.Type, c.Value), *c.Converted);
        else
            EXPECT_THROW(PacketValue(c.Type, c.Value), EDatabaseError);
    }
}

TEST(DataPacket, MalformedPacketsRaiseTheFormatError)
{
    // Every proper prefix, the empty one included, must be a format error.
    const QByteArray good = SamplePacket().Encode();
    // Every cut short of the whole packet.
    for (qsizetype n = 0; n < good.size(); ++n)
        ExpectFormatError(good.left(n));

    // Overwrites bytes in place, so the length stays the same and only the patched field is wrong.
    auto patched = [&](qsizetype at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const qsizetype nameLength = 10;                // magic, version, flags, field count
    // The 4-byte length prefix plus "S" as one 2-byte UTF-16 unit gives 10 + 4 + 2 = 16, the
    // offset of the first type byte.
    const qsizetype firstType = nameLength + 4 + 2; // after the name "S"
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"wrong magic", patched(0, "XDP1")},
        {"change packet magic", patched(0, QByteArray("\x5A\x44\x44\x31", 4))},
        {"unknown version", patched(4, QByteArray("\x02\x00", 2))},
        {"name length past the end", patched(nameLength, QByteArray("\xf0\xff\xff\x7f", 4))},
        {"odd name length", patched(nameLength, QByteArray("\x03\x00\x00\x00", 4))},
        {"unknown field type", patched(firstType, QByteArray("\x09", 1))},
        {"trailing bytes", good + QByteArray(1, '\0')},
        {"empty field name", TDataPacket{{{"", ftInteger, 0, 0}}, {}, false}.Encode()},
        {"duplicate names", TDataPacket{{{"Cd", ftInteger, 0, 0}, {"CD", ftInteger, 0, 0}}, {}, false}.Encode()},
        // Bytes the writer never writes: each packet has one spelling.
        {"unknown flag", patched(6, QByteArray("\x02\x00", 2))},
        {"rows in a metadata-only packet", patched(6, QByteArray("\x01\x00", 2))},
        {"Boolean other than 0 or 1", Flag(QByteArray("\x00\x02", 2))},
        {"null bit past the last field", Flag(QByteArray("\x02\x01", 2))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFormatError(c.bytes);
    }

    // The length of a text value read as the null marker of old.
    TDataPacket text;
    text.Fields = {{"Name", ftString, 10, 0}};
    text.Rows = {{QString("")}};
    QByteArray nullText = text.Encode();
    // The last four bytes are the empty text's length 0; 0xFFFFFFFF is how QDataStream marks a
    // null QString, and the decoder must refuse it.
    nullText.replace(nullText.size() - 4, 4, QByteArray(4, '\xff'));
    ExpectFormatError(nullText);

    // An inserted record carries every field.
    TDeltaPacket insert;
    insert.Fields = {{"CD", ftInteger, 0, 0}, {"Name", ftString, 10, 0}};
    insert.Changes = {{dkInsert, {}, {true, true}, {5, QVariant()}}};
    QByteArray partial = insert.Encode();
    // Name is null and writes nothing, so the change ends with mask, null bits and CD's four
    // bytes, which puts the mask at size - 6.
    const qsizetype maskAt = partial.size() - 1 - 4 - 1; // mask, null bits, CD
    ASSERT_EQ(partial[maskAt], '\x03');
    // Mask 0x03 names both fields; 0x01 leaves Name out, which an insert may not do.
    partial[maskAt] = '\x01';
    EXPECT_THROW(TDeltaPacket::Decode(partial), EDatabaseError);

    // A row count far beyond the bytes that follow is refused before any
    // memory is taken for it.
    TDataPacket one;
    one.Fields = {{"CD", ftInteger, 0, 0}};
    QByteArray huge = one.Encode();
    // With no rows, the packet ends with its 32-bit row count, and 0x7FFFFFFF then claims rows
    // that no bytes follow.
    huge.chop(4);
    huge.append(QByteArray("\xff\xff\xff\x7f", 4));
    ExpectFormatError(huge);
}

TEST(DataPacket, MutatedBytesDecodeToTheSameBytesOrRaise)
{
    // Flipped, cut and random bytes go through both decoders and the dataset:
    // each raises EDatabaseError or yields a packet that holds no more than
    // its bytes and writes them back unchanged.
    std::mt19937 rng(20261213);
    const QByteArray good = SamplePacket().Encode();
    TDeltaPacket delta;
    delta.Fields = AllTypes();
    // Both mask and values cover all nine columns, so the delta input also holds every field type
    // and nulls.
    delta.Changes = {{dkModify, SamplePacket().Rows[0], QList<bool>(9, true), SamplePacket().Rows[2]}};
    const QByteArray goodDelta = delta.Encode();

    const auto dataRows = [](const TDataPacket &p) { return int(p.Rows.size()); };
    const auto dataValues = [](const TDataPacket &p) { return p.Rows; };
    const auto deltaRows = [](const TDeltaPacket &p) { return int(p.Changes.size()); };
    const auto deltaValues = [](const TDeltaPacket &p) {
        QList<QVariantList> values;
        for (const TDeltaChange &c : p.Changes)
            values << c.Orig << c.Cur;
        return values;
    };
    int decoded = 0;
    for (int i = 0; i < 2000; ++i) {
        // i % 2 picks the source and i % 3 the mutation; since 2 and 3 are coprime, each source
        // meets each mutation.
        QByteArray b = (i % 2 ? good : goodDelta);
        switch (i % 3) {
        case 0:
            for (int k = 0, n = 1 + int(rng() % 4); k < n; ++k)
                b[qsizetype(rng() % b.size())] = char(rng());
            break;
        case 1:
            b = b.left(qsizetype(rng() % b.size()));
            if (!b.isEmpty())
                b[qsizetype(rng() % b.size())] = char(rng());
            break;
        default:
            // Keeps the first eight bytes (magic, version, flags) and appends up to 199 random
            // bytes, so the header passes and the body is noise.
            b = b.left(8);
            for (int k = 0, n = int(rng() % 200); k < n; ++k)
                b.append(char(rng()));
        }
        SCOPED_TRACE(b.toHex().toStdString());
        std::optional<TDataPacket> data;
        try {
            data = TDataPacket::Decode(b);
            ++decoded;
            ExpectCanonical<TDataPacket>(*data, b, dataRows, dataValues);
        } catch (const EDatabaseError &) {}
        try {
            ExpectCanonical<TDeltaPacket>(TDeltaPacket::Decode(b), b, deltaRows, deltaValues);
            ++decoded;
        } catch (const EDatabaseError &) {}
        try {
            TClientDataSet ds;
            ds.SetData(b);
            // Reaching this line means SetData accepted the bytes, so the decoder must have
            // accepted them too, with the same row count.
            ASSERT_TRUE(data) << "the dataset loaded what the decoder refused";
            EXPECT_EQ(ds.RecordCount(), data->Rows.size());
        } catch (const EDatabaseError &) {}
    }
    EXPECT_GT(decoded, 100); // many mutations hit values only
}
