/*
 * Tests three layers of the remote protocol. The wire codec writes a variant with ZWriteWireValue
 * on a stream set up by ZSetupWireStream and reads it with ZReadWireValue; the local Decode also
 * requires every byte to be consumed. The frame codec encodes requests and replies and
 * length-prefixes frames, sending large byte arrays as shared parts of their own. TZFrameReader
 * splits a byte stream into payloads under a size limit and can reuse released payload memory. The
 * dispatch table gives each method id named, typed, directed parameters, which clients prepare
 * with conversion and servers check without it.
 */
#include "platform/core/SysUtils.h"
#include "platform/remote/DispSignatures.h"
#include "platform/remote/FrameCodec.h"
#include "platform/remote/WireCodec.h"
#include <QBuffer>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Builds a one-dimensional integer array with bounds low to low + n - 1 and four little-endian
// bytes per value: IntArray({1, -2, 3}, 1) gives bounds 1..3 and 12 bytes.
TZVarArray IntArray(QList<qint32> values, qint32 low = 0)
{
    TZVarArray a;
    a.ElemType = TZVarArray::varInteger;
    a.Bounds = {{low, low + qint32(values.size()) - 1}};
    for (qint32 v : values) {
        char le[4];
        qToLittleEndian(v, le);
        a.Data.append(le, 4);
    }
    return a;
}

QByteArray Encode(const QVariant &v)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    ZSetupWireStream(s);
    ZWriteWireValue(s, v);
    // A value the writer cannot send sets the stream status, which catches test values outside the
    // wire types.
    EXPECT_EQ(s.status(), QDataStream::Ok);
    return bytes;
}

bool Decode(const QByteArray &bytes, QVariant &v)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream s(&buffer);
    ZSetupWireStream(s);
    // The buffer must be exhausted, so trailing bytes fail the decode even after a good value.
    return ZReadWireValue(s, v) && buffer.atEnd();
}

QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

} // namespace

TEST(WireCodec, EveryWireTypeRoundTripsWithItsType)
{
    // Each value must come back with its own type id, so quint8, qint16 and qint32 stay distinct,
    // and empty text and empty bytes stay apart from null.
    const QVariant values[] = {
        QVariant(),
        QVariant(true),
        QVariant::fromValue(quint8(200)),
        QVariant::fromValue(qint16(-32768)),
        QVariant::fromValue(qint32(-16777216)),
        QVariant(45291.75),
        QVariant(QStringLiteral("Иванов Ёж \U0001F600")),
        QVariant(QString("")),
        QVariant(QByteArray("\x00\xff\x01", 3)),
        QVariant(QByteArray("")),
        QVariant::fromValue(IntArray({1, -2, 3}, 1)),
        QVariant(QVariantList{QVariant(), QVariantList{qint32(0), QByteArray("d")}, QVariantList{}}),
    };
    for (const QVariant &v : values) {
        QVariant back;
        ASSERT_TRUE(Decode(Encode(v), back)) << v.typeName();
        EXPECT_EQ(back.typeId(), v.typeId()) << v.typeName();
        EXPECT_EQ(back, v) << v.typeName();
    }
    // An empty text stays distinct from a null value.
    QVariant back;
    ASSERT_TRUE(Decode(Encode(QString("")), back));
    EXPECT_TRUE(back.isValid());
    EXPECT_TRUE(back.toString().isEmpty());
}

TEST(WireCodec, TypesOutsideTheWireAreRefused)
{
    // A 64-bit integer, a float inside a list and an array one data byte short of its bounds all
    // fail the check.
    EXPECT_FALSE(ZIsWireValue(QVariant::fromValue(qint64(1))));
    EXPECT_FALSE(ZIsWireValue(QVariantList{QVariant(1.5f)}));
    TZVarArray broken = IntArray({1, 2});
    broken.Data.chop(1);
    EXPECT_FALSE(ZIsWireValue(QVariant::fromValue(broken)));
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // Without ZSetupWireStream the unsupported value is still refused, and the status becomes
    // WriteFailed.
    ZWriteWireValue(s, QVariant::fromValue(qint64(1)));
    EXPECT_EQ(s.status(), QDataStream::WriteFailed);
}

TEST(WireCodec, HostileBytesAreRejectedWithoutLargeAllocations)
{
    // As the cases below use them, tag 8 starts a list with a 32-bit count and tag 0 is a null.
    // All 1000001 nulls are really present, so only a limit on elements per value can refuse this
    // list.
    QByteArray manyNulls = QByteArray(1, 8) + Le32(1000001) + QByteArray(1000001, '\0');
    QByteArray deep;
    // Fifty lists, each holding the next, end in a null; every count is honest and only the depth
    // is wrong.
    for (int i = 0; i < 50; ++i)
        deep += QByteArray(1, 8) + Le32(1);
    deep += QByteArray(1, 0);
    const QByteArray good = Encode(QVariantList{QStringLiteral("ab"), QVariant::fromValue(IntArray({7}))});
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"unknown tag", QByteArray(1, char(77))},
        {"boolean 2", QByteArray("\x01\x02", 2)},
        {"string longer than the input", QByteArray(1, 6) + Le32(0x7FFFFFF0)},
        {"bytes longer than the input", QByteArray(1, 7) + Le32(1000) + "abc"},
        {"list count beyond the input", QByteArray(1, 8) + Le32(0x40000000)},
        {"lists nested too deep", deep},
        {"more list elements than a value may hold", manyNulls},
        {"array of unknown element type", QByteArray("\x09\x42\x01", 3) + Le32(0) + Le32(0) + Le32(4) + "abcd"},
        {"array bounds larger than its data",
         QByteArray("\x09\x03\x02", 3) + Le32(0) + Le32(0x7FFFFFFF) + Le32(0) + Le32(0x7FFFFFFF) + Le32(4) + "abcd"},
        {"array data shorter than its bounds", QByteArray("\x09\x03\x01", 3) + Le32(0) + Le32(1) + Le32(4) + "abcd"},
        {"truncated", good.left(good.size() - 1)},
    };
    // Counts such as 0x7FFFFFF0 and 0x40000000 point far past the input and must be refused from
    // the bytes at hand.
    for (const auto &c : cases) {
        QVariant v;
        EXPECT_FALSE(Decode(c.bytes, v)) << c.what;
    }
    // Every proper prefix of a valid value must fail, the empty one included.
    for (int cut = 0; cut < good.size(); ++cut) {
        QVariant v;
        EXPECT_FALSE(Decode(good.left(cut), v)) << cut;
    }
}

TEST(FrameCodec, RequestsAndRepliesRoundTrip)
{
    TZRequest call;
    call.ReqId = 7;
    call.Op = TZRequestOp::Call;
    call.DispId = 373;
    call.Args = {QVariantList{QVariantList{qint32(0), QByteArray("delta")}}, QVariant(), QVariant()};
    TZRequest back;
    ASSERT_TRUE(TZRequest::Decode(call.Encode(), back));
    EXPECT_EQ(back.ReqId, 7u);
    EXPECT_EQ(back.DispId, 373);
    EXPECT_EQ(back.Args, call.Args);

    // GetRecords uses the provider fields instead of DispId and Args; MaxRecords 0 and Encrypted
    // true must both survive.
    TZRequest get;
    get.Op = TZRequestOp::GetRecords;
    get.ProviderName = QStringLiteral("Provider_WL");
    get.MaxRecords = 0;
    get.Encrypted = true;
    ASSERT_TRUE(TZRequest::Decode(get.Encode(), back));
    EXPECT_EQ(back.ProviderName, get.ProviderName);
    EXPECT_EQ(back.MaxRecords, 0);
    EXPECT_TRUE(back.Encrypted);

    TZReply reply;
    reply.ReqId = 9;
    reply.Args = {qint32(5), QStringLiteral("текст")};
    reply.Result = true;
    TZReply replyBack;
    // Both ends take the operation because the reply layout depends on it, so the same operation
    // must be given to each.
    ASSERT_TRUE(TZReply::Decode(reply.Encode(TZRequestOp::Call), TZRequestOp::Call, replyBack));
    EXPECT_EQ(replyBack.Args, reply.Args);
    EXPECT_EQ(replyBack.Result, QVariant(true));

    TZReply refused;
    refused.Status = TZReplyStatus::NotLoggedIn;
    refused.ErrorText = QStringLiteral("нет входа");
    ASSERT_TRUE(TZReply::Decode(refused.Encode(TZRequestOp::GetRecords), TZRequestOp::GetRecords, replyBack));
    EXPECT_EQ(replyBack.Status, TZReplyStatus::NotLoggedIn);
    EXPECT_EQ(replyBack.ErrorText, refused.ErrorText);

    // Trailing bytes, a wrong magic and an unknown operation are refused.
    EXPECT_FALSE(TZRequest::Decode(call.Encode() + "x", back));
    QByteArray wrongMagic = call.Encode();
    wrongMagic[0] = 'X';
    EXPECT_FALSE(TZRequest::Decode(wrongMagic, back));
    QByteArray wrongOp = call.Encode();
    // Offset 8 holds the operation in this encoding, and 9 is no known operation.
    wrongOp[8] = 9;
    EXPECT_FALSE(TZRequest::Decode(wrongOp, back));
}

TEST(FrameCodec, LargeByteArraysOfAReplyTravelAsPartsOfTheirOwn)
{
    const QByteArray chunk(100000, 'c');
    const QByteArray packet(70000, 'p');
    struct TCase
    {
        const char *What;
        TZRequestOp Op;
        TZReply Reply;
        QByteArray Large; // sent as a part of its own, not copied
    };
    TZReply call;
    call.ReqId = 3;
    call.Args = {QByteArray("small"), chunk, qint32(7), QStringLiteral("текст")};
    call.Result = QVariantList{chunk};
    TZReply read;
    read.ReqId = 4;
    read.Packet = packet;
    TZReply smallRead;
    smallRead.Packet = QByteArray("tiny");
    const QList<TCase> cases{{"a chunk among the arguments and in the result", TZRequestOp::Call, call, chunk},
                             {"a data packet", TZRequestOp::GetRecords, read, packet},
                             {"a small data packet", TZRequestOp::GetRecords, smallRead, QByteArray()}};
    for (const TCase &c : cases) {
        const QByteArrayList parts = c.Reply.EncodeFrame(c.Op);
        const QByteArray frame = parts.join();
        ASSERT_GE(frame.size(), 4) << c.What;
        // The first four bytes give, big-endian, the length of everything after them.
        EXPECT_EQ(qFromBigEndian<quint32>(frame.constData()), quint32(frame.size() - 4)) << c.What;
        // A part counts as shared when it points at Large's own memory, meaning the array was
        // referenced rather than copied.
        const qsizetype shared = std::count_if(parts.begin(), parts.end(), [&](const QByteArray &part) {
            return !c.Large.isEmpty() && part.constData() == c.Large.constData();
        });
        // The call reply holds chunk twice, once in the arguments and once in the result, so two
        // parts share it. The read shares one part, and the small packet, whose Large is empty,
        // shares none.
        EXPECT_EQ(shared, c.Op == TZRequestOp::Call ? 2 : (c.Large.isEmpty() ? 0 : 1)) << c.What;

        TZReply back;
        ASSERT_TRUE(TZReply::Decode(frame.mid(4), c.Op, back)) << c.What;
        EXPECT_EQ(back.ReqId, c.Reply.ReqId) << c.What;
        EXPECT_EQ(back.Args, c.Reply.Args) << c.What;
        EXPECT_EQ(back.Result, c.Reply.Result) << c.What;
        EXPECT_EQ(back.Packet, c.Reply.Packet) << c.What;
        // Splitting into parts must not change the bytes: the payload equals a plain Encode.
        EXPECT_EQ(frame.mid(4), c.Reply.Encode(c.Op)) << c.What;
    }
}

TEST(FrameCodec, ReaderSplitsFramesAndFailsBeyondTheLimit)
{
    const QByteArray stream = ZFrame("first") + ZFrame("") + ZFrame("third");
    TZFrameReader reader;
    QList<QByteArray> got;
    // One byte at a time splits frames everywhere, the length prefix included; the inner loop
    // drains every frame that one append completes.
    for (char c : stream) {
        reader.Append(QByteArray(1, c));
        QByteArray payload;
        while (reader.Next(payload))
            got.append(payload);
    }
    EXPECT_EQ(got, (QList<QByteArray>{"first", "", "third"}));
    EXPECT_EQ(reader.Missing(), 0);

    TZFrameReader limited(16);
    QByteArray big(4, '\0');
    // A declared length of 17 exceeds the limit of 16, so the reader fails on the header without
    // waiting for the body.
    qToBigEndian<quint32>(17, big.data());
    limited.Append(big + "x");
    QByteArray payload;
    EXPECT_FALSE(limited.Next(payload));
    EXPECT_TRUE(limited.Failed());
    // A failed reader stays failed; even a valid frame appended after it is not delivered.
    limited.Append(ZFrame("ok"));
    EXPECT_FALSE(limited.Next(payload));
}

// A recycled payload's memory holds a later frame only when nobody holds
// the payload any more, and only for a frame of a like size.
TEST(FrameCodec, RecycledPayloadsAreNeverOverwrittenWhileHeld)
{
    TZFrameReader reader;
    const auto next = [&reader](const QByteArray &sent) {
        reader.Append(ZFrame(sent));
        QByteArray payload;
        EXPECT_TRUE(reader.Next(payload));
        EXPECT_EQ(payload, sent);
        return payload;
    };
    // held still references the recycled payload, so the next 1000-byte frame must get other
    // memory, and held must keep its 'a's.
    const QByteArray held = next(QByteArray(1000, 'a'));
    reader.Recycle(held);
    QByteArray second = next(QByteArray(1000, 'b'));
    EXPECT_EQ(held, QByteArray(1000, 'a'));
    EXPECT_NE(second.constData(), held.constData());

    // Once the last outside reference is dropped, a 900-byte frame may reuse the recycled memory.
    const char *memory = second.constData();
    reader.Recycle(second);
    second = QByteArray();
    EXPECT_EQ(next(QByteArray(900, 'c')).constData(), memory);

    reader.Recycle(next(QByteArray(1000, 'd')));
    EXPECT_LT(next(QByteArray(10, 'e')).capacity(), 1000); // a small reply does not pin a large buffer
}

TEST(DispSignatures, TableHoldsExactlyTheServersMethods)
{
    // These are the 75 ids the table must hold, compared as a set, so their order does not matter.
    const QList<qint32> expected = {345, 314, 337, 322, 330, 312, 313, 23,  335, 342, 344, 343, 1,   2,   3,
                                    4,   5,   6,   21,  7,   373, 9,   42,  47,  46,  20,  22,  321, 37,  38,
                                    41,  10,  350, 11,  351, 39,  40,  323, 347, 348, 349, 361, 371, 372, 24,
                                    25,  26,  27,  15,  16,  324, 325, 17,  36,  18,  306, 302, 346, 376, 307,
                                    28,  29,  30,  301, 31,  32,  44,  45,  338, 331, 319, 304, 308, 305, 328};
    EXPECT_EQ(expected.size(), 75);
    QSet<qint32> seen;
    QSet<QString> names;
    for (const TZDispSignature &sig : ZDispSignatures()) {
        EXPECT_FALSE(seen.contains(sig.DispId)) << sig.DispId;
        seen.insert(sig.DispId);
        names.insert(sig.Name);
        // A lookup must return the table's own entry, not a copy.
        EXPECT_EQ(ZFindDispSignature(sig.DispId), &sig);
        for (const TZDispParam &p : sig.Params)
            EXPECT_FALSE(p.Name.isEmpty()) << sig.DispId;
    }
    EXPECT_EQ(seen, QSet<qint32>(expected.begin(), expected.end()));
    // 75 distinct names means no two methods share a name.
    EXPECT_EQ(names.size(), 75);
    EXPECT_EQ(ZFindDispSignature(999), nullptr);

    const TZDispSignature *login = ZFindDispSignature(337);
    // IndexOf finds a parameter by a name several methods share; Code is position 11 of the 13.
    ASSERT_EQ(login->Params.size(), 13);
    EXPECT_EQ(login->Params[4].Type, TZWireType::Integer);
    EXPECT_EQ(login->Params[6].Dir, TZParamDir::Out);
    EXPECT_EQ(login->IndexOf(ZArgAny::Code), 11);
    EXPECT_EQ(ZFindDispSignature(322)->Result, TZWireType::Bytes);
}

TEST(DispSignatures, NamesInCodeAreTheCataloguesAndOutArgumentsAreReadByName)
{
    const QList<QPair<qint32, QString>> named = {
        {ZDisp::Login, "Login"}, {ZDisp::Patient_Open, "Patient_Open"}, {ZDisp::OLAP_Prepare, "OLAP_Prepare"}};
    for (const auto &[id, name] : named)
        EXPECT_EQ(ZFindDispSignature(id)->Name, name);

    // The names made at build time stand where the parsed signatures have
    // them: first, last, after a nullable one, in a method without in-parameters.
    struct TCase
    {
        qint32 DispId;
        int Index;
        QString Name;
        TZParamDir Dir;
    };
    // Each ZArg constant pairs a method id with a parameter index; both are checked against the
    // table's name and direction.
    const TCase cases[] = {
        {ZArg::Login::User.DispId, ZArg::Login::User.Index, "User", TZParamDir::In},
        {ZArg::Login::Text.DispId, ZArg::Login::Text.Index, "Text", TZParamDir::Out},
        {ZArg::User_Add::FIO.DispId, ZArg::User_Add::FIO.Index, "FIO", TZParamDir::In},
        {ZArg::Rep_AB_Calc::Text.DispId, ZArg::Rep_AB_Calc::Text.Index, "Text", TZParamDir::Out},
        {ZArg::GetServerInfo::Reserved3.DispId, ZArg::GetServerInfo::Reserved3.Index, "Reserved3", TZParamDir::Out},
        {ZArg::Patient_SaveId::DeltaPatient.DispId, ZArg::Patient_SaveId::DeltaPatient.Index, "DeltaPatient",
         TZParamDir::In},
    };
    for (const TCase &c : cases) {
        const TZDispSignature *sig = ZFindDispSignature(c.DispId);
        ASSERT_NE(sig, nullptr) << c.Name.toStdString();
        // This is an assertion, so a stale index stops the test before Params is read out of
        // range.
        ASSERT_LT(c.Index, sig->Params.size()) << sig->Name.toStdString();
        EXPECT_EQ(sig->Params[c.Index].Name, c.Name) << sig->Name.toStdString();
        EXPECT_EQ(sig->Params[c.Index].Dir, c.Dir) << sig->Name.toStdString();
    }

    // Thirteen nulls, with Code at position 11 and Text at position 12 set.
    QVariantList args(13);
    args[11] = 6;
    args[12] = QStringLiteral("занят");
    EXPECT_EQ(ZDispOut(args, ZArg::Login::Code).toInt(), 6);
    // A list too short to reach Code yields null rather than an error.
    EXPECT_TRUE(ZDispOut(args.mid(0, 5), ZArg::Login::Code).isNull());
    // Code that serves several methods finds a shared name by the method.
    EXPECT_EQ(ZDispOut(ZDisp::Login, args, ZArgAny::Text).toString(), QStringLiteral("занят"));
    EXPECT_TRUE(ZDispOut(ZDisp::Login, args.mid(0, 5), ZArgAny::Code).isNull());
    // Asking for a parameter the method lacks, or for an unknown method, throws.
    EXPECT_THROW(ZDispOut(ZDisp::GetServerNow, args, ZArgAny::Code), Exception);
    EXPECT_THROW(ZDispOut(999, args, ZArgAny::Code), Exception);
}

TEST(DispSignatures, ClientPreparesArgumentsAndServerChecksThem)
{
    const TZDispSignature &open = *ZFindDispSignature(1); // I, I, B -> I, I, W
    QVariantList args{qint64(16777216), QVariant::fromValue(quint16(5)), true};
    // Preparing converts in-arguments to their wire types and appends out slots: qint64 16777216
    // and quint16 5 become Int, and the list grows from 3 to 6.
    EXPECT_TRUE(ZPrepareDispArgs(open, args).isEmpty());
    EXPECT_EQ(args.size(), 6);
    EXPECT_EQ(args[0].typeId(), QMetaType::Int);
    EXPECT_EQ(args[1].typeId(), QMetaType::Int);
    EXPECT_TRUE(ZCheckDispRequest(open, args).isEmpty());

    const struct
    {
        const char *what;
        qint32 dispId;
        QVariantList args;
    } refused[] = {
        {"integer out of range", 1, {qint64(1) << 40, 1, true}},
        {"text for an integer", 1, {QStringLiteral("1"), 1, true}},
        {"null for a boolean", 1, {1, 1, QVariant()}},
        {"missing in-argument", 1, {1, 1}},
        {"too many arguments", 313, {QVariant(), QVariant()}},
        {"smallint out of range", 319, {70000, 1, 0}},
        {"text for bytes", 20, {QStringLiteral("A.CD=1")}},
    };
    // Each case must return an error text: a value that does not fit, text for a number, a null
    // where none is allowed, or the wrong argument count.
    for (const auto &c : refused) {
        QVariantList a = c.args;
        EXPECT_FALSE(ZPrepareDispArgs(*ZFindDispSignature(c.dispId), a).isEmpty()) << c.what;
    }

    // Coercion changes the type only when the value fits; 70000 comes back unchanged, leaving the
    // refusal to the checks.
    EXPECT_EQ(ZCoerceToWireType(QVariant(5), TZWireType::SmallInt).typeId(), QMetaType::Short);
    EXPECT_EQ(ZCoerceToWireType(QVariant(70000), TZWireType::SmallInt), QVariant(70000));

    // The server takes no conversions: a short where an integer belongs is refused.
    EXPECT_FALSE(
        ZCheckDispRequest(open, {QVariant::fromValue(qint16(1)), qint32(1), true, QVariant(), QVariant(), QVariant()})
            .isEmpty());
    // Three arguments without out slots are refused, because the server expects all six.
    EXPECT_FALSE(ZCheckDispRequest(open, {qint32(1), qint32(1), true}).isEmpty());
    // Null is allowed only where the table says so.
    EXPECT_TRUE(
        ZCheckDispRequest(*ZFindDispSignature(7), {QVariant(), QByteArray("p"), QVariant(), QVariant()}).isEmpty());
    EXPECT_FALSE(ZCheckDispRequest(*ZFindDispSignature(10), {qint32(1), QVariant(), QVariant(), QVariant()}).isEmpty());

    // Replies: out-arguments and results of the declared types or null.
    const TZDispSignature &check = *ZFindDispSignature(312);
    // Out-arguments and the result may be their declared types or null. Text where an integer is
    // declared, or an integer result where true passes, is refused.
    EXPECT_TRUE(ZCheckDispReply(check, {qint32(3), qint32(0), QString()}, true).isEmpty());
    EXPECT_TRUE(ZCheckDispReply(check, {qint32(3), QVariant(), QVariant()}, QVariant()).isEmpty());
    EXPECT_FALSE(ZCheckDispReply(check, {qint32(3), QStringLiteral("0"), QString()}, true).isEmpty());
    EXPECT_FALSE(ZCheckDispReply(check, {qint32(3), qint32(0), QString()}, qint32(1)).isEmpty());
}
