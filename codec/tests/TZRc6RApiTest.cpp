#include "codec/TZRc6RApi.h"
#include "codec/ZRc6Block.h"
#include "codec/ZSystem.h"
#include "platform/core/TZVarArray.h"
#include <crypto++/rc6.h>
#include <crypto++/sha.h>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray Enciphered(const QString &key, const QByteArray &plain)
{
    TZRc6RApi cipher;
    cipher.SetKeyAsStr(key);
    QByteArray data = plain;
    cipher.Encrypt(data);
    return data;
}

const QByteArray Packet("Velmora data packet");

QByteArray Counting(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

const quint8 *Bytes(const QByteArray &bytes)
{
    return reinterpret_cast<const quint8 *>(bytes.constData());
}

} // namespace

TEST(TZRc6RApi, Rc6AndSha1MatchPublishedVectors)
{
    struct Case
    {
        const char *key, *plain, *cipher;
    };
    const Case cases[] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000", "8fc3a53656b1f778c129df4e9848a41e"},
        {"0123456789abcdef0112233445566778", "02132435465768798a9bacbdcedfe0f1", "524e192f4715c6231f51f6367ea43f18"},
    };
    for (const Case &c : cases) {
        const QByteArray key = Hex(c.key), plain = Hex(c.plain);
        CryptoPP::RC6::Encryption rc6(reinterpret_cast<const quint8 *>(key.constData()), size_t(key.size()));
        QByteArray out(16, 0);
        rc6.ProcessBlock(reinterpret_cast<const quint8 *>(plain.constData()), reinterpret_cast<quint8 *>(out.data()));
        EXPECT_EQ(out.toHex(), QByteArray(c.cipher)) << c.key;
    }
    const QByteArray abc("a\0b\0c\0", 6); // "abc" as UTF-16LE
    QByteArray digest(20, 0);
    CryptoPP::SHA1().CalculateDigest(reinterpret_cast<quint8 *>(digest.data()),
                                     reinterpret_cast<const quint8 *>(abc.constData()), size_t(abc.size()));
    EXPECT_EQ(digest.toHex(), QByteArray("9f04f41a848514162050e3d68c1a7abb441dc2b5"));
}

// Reference bytes from an independent RC6 written from the published
// description: they fail when the library stops taking the 20-byte digest
// as key, pads it, or keys from other bytes of the text.
TEST(TZRc6RApi, KeyTextVectorsKeyRc6WithTheTwentyByteDigest)
{
    EXPECT_EQ(Enciphered(QStringLiteral("abc"), Packet).toHex(), QByteArray("0135b268c44c921f65154109213401ec54ed8c"));
    EXPECT_EQ(Enciphered(QStringLiteral("Ключ сеанса"), Packet).toHex(),
              QByteArray("bc8cb8d6a300373beb6dbe45d3f3e990341223"));

    // A long packet: its last bytes depend on every feedback step before.
    EXPECT_EQ(Enciphered(QStringLiteral("abc"), Counting(1000)).right(16).toHex(),
              QByteArray("8ba931b05037adbfe3cb89285ef95082"));
    EXPECT_EQ(Enciphered(QStringLiteral("abc"), Counting(5000)).right(16).toHex(),
              QByteArray("9305793f196e869357e1b1e705e1e58a"));
}

// Our block cipher against the library's for keys of every kind of length,
// and its first-byte shortcuts against the whole block, for counts of
// blocks around every lane width.
TEST(TZRc6Block, MatchesTheLibraryAndItsShortcutsMatchTheWholeBlock)
{
    for (int keyLength : {0, 1, 5, 16, 20, 24, 32, 255}) {
        SCOPED_TRACE(keyLength);
        QByteArray key(keyLength, Qt::Uninitialized);
        for (int i = 0; i < keyLength; ++i)
            key[i] = char(i * 37 + keyLength);
        CryptoPP::RC6::Encryption library;
        library.UncheckedSetKey(Bytes(key), unsigned(keyLength), CryptoPP::g_nullNameValuePairs);
        TZRc6Block ours;
        ours.SetKey(Bytes(key), size_t(keyLength));
        const QByteArray stream = Counting(100).toHex(); // 200 bytes
        quint8 expected[16], got[16];
        for (int at = 0; at < 40; ++at) {
            library.ProcessBlock(Bytes(stream) + at, expected);
            ours.EncryptBlock(Bytes(stream) + at, got);
            ASSERT_EQ(QByteArray(reinterpret_cast<char *>(got), 16),
                      QByteArray(reinterpret_cast<char *>(expected), 16));
            EXPECT_EQ(ours.FirstByte(Bytes(stream) + at), expected[0]);
        }
        for (size_t count : {0, 3, 4, 8, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 129, 150}) {
            std::vector<quint8> firsts(count + 1, 0xAA);
            ours.FirstBytesOfWindows(Bytes(stream), count, firsts.data());
            for (size_t i = 0; i < count; ++i) {
                library.ProcessBlock(Bytes(stream) + i, expected);
                ASSERT_EQ(firsts[i], expected[0]) << "count " << count << " block " << i;
            }
            EXPECT_EQ(firsts[count], 0xAA) << "nothing written past the count";
        }
    }
    const QByteArray key = Hex("0123456789abcdef0112233445566778");
    TZRc6Block published;
    published.SetKey(Bytes(key), size_t(key.size()));
    quint8 out[16];
    published.EncryptBlock(Bytes(Hex("02132435465768798a9bacbdcedfe0f1")), out);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), 16).toHex(), QByteArray("524e192f4715c6231f51f6367ea43f18"));
}

// Deciphering runs over whole stretches at once: any cut of the text, runs
// longer than one stretch, and a change of direction on the same feedback
// give the bytes of the one-byte-at-a-time cipher.
TEST(TZRc6RApi, DecipheringInAnyPiecesFollowsTheFeedback)
{
    const QByteArray plain = Counting(9000);
    const QByteArray cipherText = Enciphered(QStringLiteral("abc"), plain);
    const QList<QList<int>> cuts = {{9000}, {1, 15, 16, 17, 4095, 4097}, {4096, 4096}, {0, 255, 256, 257}, {3, 8997}};
    for (const QList<int> &cut : cuts) {
        TZRc6RApi cipher;
        cipher.SetKeyAsStr(QStringLiteral("abc"));
        QByteArray deciphered;
        int at = 0;
        for (int length : cut) {
            QByteArray piece = cipherText.mid(at, length);
            cipher.Decrypt(piece);
            deciphered += piece;
            at += length;
        }
        // The rest goes the other way: enciphering continues where the
        // deciphering left the feedback.
        QByteArray rest = plain.mid(at);
        cipher.Encrypt(rest);
        EXPECT_EQ(deciphered, plain.left(at)) << cut.size();
        EXPECT_EQ(rest, cipherText.mid(at)) << cut.size();
    }
}

TEST(TZRc6RApi, FeedbackRunsOnAcrossCallsUntilRestart)
{
    const QByteArray whole = Enciphered(QStringLiteral("abc"), Packet);

    TZRc6RApi cipher;
    cipher.SetKeyAsStr(QStringLiteral("abc"));
    QByteArray pieces;
    for (const QByteArray &piece : {Packet.left(1), Packet.mid(1, 7), QByteArray(), Packet.mid(8)}) {
        QByteArray data = piece;
        cipher.Encrypt(data);
        pieces += data;
    }
    EXPECT_EQ(pieces, whole);

    // Without a restart the same bytes encipher differently; after it they
    // start again from the initial vector.
    QByteArray again = Packet;
    cipher.Encrypt(again);
    EXPECT_NE(again, whole);
    cipher.Restart();
    again = Packet;
    cipher.Encrypt(again);
    EXPECT_EQ(again, whole);

    // Deciphering in other pieces restores the text.
    cipher.Restart();
    QByteArray head = whole.left(11), tail = whole.mid(11);
    cipher.Decrypt(head);
    cipher.Decrypt(tail);
    EXPECT_EQ(head + tail, Packet);
}

TEST(TZRc6RApi, NewKeyTextsAndRekeying)
{
    TZRc6RApi cipher;
    EXPECT_FALSE(cipher.IsInitialized());
    cipher.GenKey();
    const QString key = cipher.KeyAsStr();
    ASSERT_EQ(key.size(), TZRc6RApi::KeyLength);
    for (QChar c : key)
        EXPECT_LE(c.unicode(), 254);

    QByteArray first = Packet;
    cipher.Encrypt(first);
    EXPECT_EQ(first, Enciphered(key, Packet)); // the key text alone gives the key

    cipher.SetKeyAsStr(key); // keying again restarts as well
    QByteArray second = Packet;
    cipher.Encrypt(second);
    EXPECT_EQ(second, first);

    cipher.GenKey();
    EXPECT_NE(cipher.KeyAsStr(), key);
}

TEST(TZRc6RApi, WithoutKeyEncipheringFails)
{
    TZRc6RApi cipher;
    QByteArray data("x");
    QVariant value = data;
    for (auto run : {
             std::function<void()>([&] { cipher.Encrypt(data); }),
             std::function<void()>([&] { cipher.Decrypt(data); }),
             std::function<void()>([&] { cipher.EncryptVariant(value, 1, true, true); }),
         }) {
        try {
            run();
            ADD_FAILURE() << "no error without a key";
        } catch (const EZRuntimeError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cipher not initialized"));
        }
    }
    cipher.Restart(); // nothing to restart, no error
    EXPECT_EQ(data, QByteArray("x"));
}

TEST(TZRc6RApi, VariantsEncipherElementSizeTimesElementCount)
{
    TZRc6RApi cipher;
    cipher.SetKeyAsStr(QStringLiteral("abc"));

    TZVarArray bytes; // 3 × 4 bytes
    bytes.ElemType = TZVarArray::varByte;
    bytes.Bounds = {{0, 2}, {1, 4}};
    bytes.Data = Packet.left(12);
    QVariant value = QVariant::fromValue(bytes);
    cipher.EncryptVariant(value, 1, true, true);
    EXPECT_EQ(value.value<TZVarArray>().Data, Enciphered(QStringLiteral("abc"), Packet.left(12)));
    cipher.DecryptVariant(value, 1, true, true);
    EXPECT_EQ(value.value<TZVarArray>(), bytes);

    TZVarArray integers; // 2 × 2 four-byte integers
    integers.ElemType = TZVarArray::varInteger;
    integers.Bounds = {{1, 2}, {0, 1}};
    integers.Data = Packet.left(16);
    value = QVariant::fromValue(integers);
    cipher.EncryptVariant(value, 4, true, true);
    EXPECT_EQ(value.value<TZVarArray>().Data, Enciphered(QStringLiteral("abc"), Packet.left(16)));

    // A byte array with element size 1 is its whole length.
    value = Packet;
    cipher.EncryptVariant(value, 1, true, true);
    EXPECT_EQ(value.toByteArray(), Enciphered(QStringLiteral("abc"), Packet));
}

TEST(TZRc6RApi, VariantsLeftAlone)
{
    TZRc6RApi cipher;
    cipher.SetKeyAsStr(QStringLiteral("abc"));

    QVariant value = Packet;
    cipher.EncryptVariant(value, 1, false, true);
    EXPECT_EQ(value.toByteArray(), Packet);

    for (QVariant empty : {QVariant(), QVariant::fromValue(nullptr)}) {
        cipher.EncryptVariant(empty, 1, true, true);
        EXPECT_EQ(empty, QVariant(empty.metaType()));
    }

    // More bytes than the array holds, or no array at all: refused
    // before anything is touched.
    value = Packet;
    EXPECT_THROW(cipher.EncryptVariant(value, 2, true, true), EZRuntimeError);
    EXPECT_EQ(value.toByteArray(), Packet);
    QVariant text = QStringLiteral("текст");
    EXPECT_THROW(cipher.EncryptVariant(text, 1, true, true), EZRuntimeError);

    // The refused calls have not moved the feedback block.
    value = Packet;
    cipher.EncryptVariant(value, 1, true, true);
    EXPECT_EQ(value.toByteArray(), Enciphered(QStringLiteral("abc"), Packet));
}

TEST(TZRc6RApi, TextsThroughByteArrayVariants)
{
    TZRc6RApi cipher;
    cipher.SetKeyAsStr(QStringLiteral("abc"));
    const QString text = QStringLiteral("(UPPER(FAM) CONTAINING 'ПЕТРОВ')");

    QVariant value = QStringLiteral("old");
    cipher.EncryptStringToVariant(QString(), true, true, value);
    EXPECT_FALSE(value.isValid());
    EXPECT_EQ(cipher.DecryptVariantToString(value, true, true), QString());

    cipher.EncryptStringToVariant(text, true, true, value);
    ASSERT_EQ(value.metaType(), QMetaType::fromType<QByteArray>());
    EXPECT_EQ(value.toByteArray().size(), text.size()); // one ANSI byte per character
    EXPECT_EQ(cipher.DecryptVariantToString(value, true, true), text);

    cipher.EncryptStringToVariant(text, false, true, value);
    EXPECT_EQ(cipher.DecryptVariantToString(value, false, true), text);
}
