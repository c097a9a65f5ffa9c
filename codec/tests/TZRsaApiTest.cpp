/*
 * Tests the RSA layer from three sides: the six-bit text alphabet that carries bytes, the text
 * form of a key, and encrypting and decrypting secrets. The toy key gives fixed vectors. A
 * suite-wide generated pair checks round trips and key shape. Each unusable key, unusable
 * ciphertext and degenerate server key must raise an EZRuntimeError with an exact message, or for
 * server keys a message naming the reason. Keys are installed through their text form, so every
 * key case also goes through ToText and the parser.
 */
#include "codec/TZRsaApi.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

// The small textbook key (e, d, n) = (17, 2753, 3233): 12-bit modulus.
TZRsaApi ToyKeys()
{
    // The bytes are big-endian: "\x11" is 17, "\x0c\xa1" is 12*256+161 = 3233 and "\x0a\xc1" is
    // 10*256+193 = 2753. Both keys share the modulus, and the object is returned by value.
    TZRsaApi holder;
    holder.SetPublicKey_Ansi(TZRsaKey{QByteArray("\x11"), QByteArray("\x0c\xa1")}.ToText());
    holder.SetPrivatKey_Ansi(TZRsaKey{QByteArray("\x0a\xc1"), QByteArray("\x0c\xa1")}.ToText());
    return holder;
}

// Passes only when run throws an EZRuntimeError whose message matches exactly. If it returns
// normally, the failure is recorded; any other exception type escapes and fails the test.
void ExpectError(const std::function<void()> &run, const QString &message)
{
    try {
        run();
        ADD_FAILURE() << "no error, expected " << message.toStdString();
    } catch (const EZRuntimeError &e) {
        EXPECT_EQ(e.Message(), message);
    }
}

} // namespace

// Bits are cut into groups of six, most significant first, with the last group zero-padded on the
// right. For "ff", 111111 11 gives 63 ('=') and then 110000 = 48 ('y'); one byte makes two symbols
// and three bytes make four.
TEST(TZRsaApi, SixBitText)
{
    struct Case
    {
        const char *hex, *text;
    };
    const Case cases[] = {
        {"", ""},
        {"ff", "=y"},
        {"00", "aa"},
        {"000000", "aaaa"},
        // the groups 0, 1, …, 63: the whole alphabet in order
        {"00108310518720928b30d38f41149351559761969b71d79f8218a39259a7a29aabb2dbafc31cb3d35db7e39ebbf3dfbf",
         "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ0123456789+="},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = QByteArray::fromHex(c.hex);
        EXPECT_EQ(ZEncode6BitText(bytes), QByteArray(c.text));
        bool ok = false;
        // Decoding must invert encoding exactly and report success through ok.
        EXPECT_EQ(ZDecode6BitText(c.text, &ok), bytes);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // Uses the default for ok; a lone symbol leaves a trailing partial byte that is dropped.
    EXPECT_EQ(ZDecode6BitText("a"), QByteArray()); // six bits make no byte
    // The '/' is outside the alphabet, so the whole result is empty and ok turns false.
    EXPECT_EQ(ZDecode6BitText("aa/a", &ok), QByteArray());
    EXPECT_FALSE(ok);
    // The explicit size 2 keeps the embedded NUL, which is also outside the alphabet.
    EXPECT_EQ(ZDecode6BitText(QByteArray("a\0", 2), &ok), QByteArray());
    EXPECT_FALSE(ok);
}

TEST(TZRsaApi, KeyText)
{
    const TZRsaKey key{QByteArray("\x11"), QByteArray("\x0c\xa1")}; // (17, 3233)
    EXPECT_EQ(key.ToText(), QByteArray("aiaaaAcbaaaaBfc"));
    const TZRsaKey parsed = TZRsaKey::FromText("aiaaaAcbaaaaBfc");
    EXPECT_EQ(parsed.Exponent, key.Exponent);
    EXPECT_EQ(parsed.Modulus, key.Modulus);
    // Leading zero bytes are not written.
    EXPECT_EQ((TZRsaKey{QByteArray("\0\x11", 2), QByteArray("\0\0\x0c\xa1", 4)}.ToText()), key.ToText());

    // Each text must make FromText raise the same format error rather than return a partial key.
    const QByteArray broken[] = {
        "",
        "aiaaaAcbaaaaBf",                           // modulus cut short
        "aiaaaAcbaaaaBf!",                          // not of the alphabet
        "aiaaaAcbaaaaBfcaa",                        // a byte after the modulus
        "=====aaaaaaaaaa",                          // a length beyond the text
        ZEncode6BitText(QByteArray("\x01\0\0", 3)), // length cut short
    };
    for (const QByteArray &text : broken)
        ExpectError([&] { TZRsaKey::FromText(text); }, QStringLiteral("Неверный формат ключа RSA"));
}

TEST(TZRsaApi, ToyKeyVectors)
{
    const TZRsaApi holder = ToyKeys();
    // The raw cipher is six-bit text; decrypting the same string below checks the private key.
    EXPECT_EQ(holder.FRSAEncrypt(QStringLiteral("A")), QStringLiteral("bQN="));
    const QString packed = ZRSAEncryptToBase64(holder, QStringLiteral("A"), true);
    // The Base64 layer's expected output is written as raw UTF-16 code units.
    const char16_t units[] = {0x6759, 0x5242, 0x4541, 0x4134, 0x5150, 0x3d41};
    EXPECT_EQ(packed, QString::fromUtf16(units, 6));
    EXPECT_EQ(ZRSADecryptFromBase64(holder, packed), QStringLiteral("A"));
    EXPECT_EQ(holder.FRSADecrypt(QStringLiteral("bQN=")), QStringLiteral("A"));
}

TEST(TZRsaApi, SecretsPassedThroughUnchanged)
{
    // With no key and false as the third argument, the secret comes back as given.
    const TZRsaApi noKey;
    EXPECT_EQ(ZRSAEncryptToBase64(noKey, QStringLiteral("пароль"), false), QStringLiteral("пароль"));
    // The empty text also comes back unchanged, even with true.
    EXPECT_EQ(ZRSAEncryptToBase64(noKey, QString(), true), QString());
}

TEST(TZRsaApi, UnusableKeysAndData)
{
    const auto withPublic = [](const TZRsaKey &key) {
        TZRsaApi holder;
        holder.SetPublicKey_Ansi(key.ToText());
        return holder;
    };
    const QString text = QStringLiteral("секрет");
    ExpectError([&] { TZRsaApi().FRSAEncrypt(text); }, QStringLiteral("Ключ RSA не задан"));
    ExpectError(
        [&] {
            withPublic({"\x03", "\x01"}).FRSAEncrypt(text);
        },
        QStringLiteral("Модуль ключа RSA слишком мал"));
    // An empty modulus is refused as too small rather than as a format error.
    ExpectError([&] { withPublic({"\x03", ""}).FRSAEncrypt(text); }, QStringLiteral("Модуль ключа RSA слишком мал"));
    ExpectError(
        [&] {
            // An empty exponent reads as zero.
            withPublic({"", "\x0c\xa1"}).FRSAEncrypt(text);
        },
        QStringLiteral("Показатель ключа RSA равен нулю"));
    ExpectError(
        [&] {
            // One byte more than MaxKeyBits/8 is enough to be refused.
            withPublic({"\x03", QByteArray(TZRsaApi::MaxKeyBits / 8 + 1, '\x7f')}).FRSAEncrypt(text);
        },
        QStringLiteral("Ключ RSA слишком длинный"));
    TZRsaApi garbled;
    // Setting an unparsable key does not raise; the format error appears at the first encryption.
    garbled.SetPublicKey(QStringLiteral("ключ"));
    ExpectError([&] { garbled.FRSAEncrypt(text); }, QStringLiteral("Неверный формат ключа RSA"));

    const TZRsaApi toy = ToyKeys();
    ExpectError([&] { toy.FRSADecrypt(QStringLiteral("ay")); }, // one byte deciphered
                QStringLiteral("Длина строки должна быть четной"));
    // Each input must give the generic data error, not a crash or an empty result.
    for (const char *data : {"", "aa", "====", "bQ!="}) // empty, zero, a block beyond the modulus, a foreign symbol
        ExpectError([&] { toy.FRSADecrypt(QString::fromLatin1(data)); },
                    QStringLiteral("Неверные зашифрованные данные RSA"));
    ExpectError([&] { ZRSADecryptFromBase64(toy, QStringLiteral("ключ")); },
                QStringLiteral("Неверный формат текста Base64"));
}

class TZRsaApiKeyPair : public ::testing::Test
{
protected:
    // Runs once before the suite, so both fixture tests share one generated pair and pay for
    // generation only once.
    static void SetUpTestSuite()
    {
        Keys.SetProtectionClass(16);
        Keys.Start();
    }

    static TZRsaApi Keys;
};

TZRsaApi TZRsaApiKeyPair::Keys;

TEST_F(TZRsaApiKeyPair, SecretsRoundTrip)
{
    TZRc6RApi session;
    session.GenKey();
    const QString texts[] = {
        QStringLiteral("x"),
        QStringLiteral("Пароль1"),
        QStringLiteral("К9мП2") + QString(), // a one-time prefix with an empty value
        QString(QChar(0)) + QChar(0) + QStringLiteral("после нулей"),
        QString(QChar(0xFEFF)) + QStringLiteral("метка порядка байтов"),
        session.KeyAsStr(), // 100 characters, codes 0 to 254
        QStringLiteral("Длинный секрет. ").repeated(40),
    };
    for (const QString &text : texts) {
        const QString packed = ZRSAEncryptToBase64(Keys, text, true);
        // The packed form must differ from the plain text, so nothing passed through unencrypted.
        EXPECT_NE(packed, text);
        EXPECT_EQ(ZRSADecryptFromBase64(Keys, packed), text) << text.toStdString();
    }
    // The empty text too, below the Base64 layer that passes it by.
    EXPECT_EQ(Keys.FRSADecrypt(Keys.FRSAEncrypt(QString())), QString());
}

TEST_F(TZRsaApiKeyPair, PublicExponentIsTheSmallOne)
{
    const TZRsaKey publicKey = TZRsaKey::FromText(Keys.PublicKey_Ansi());
    const TZRsaKey privateKey = TZRsaKey::FromText(Keys.PrivatKey_Ansi());
    EXPECT_EQ(publicKey.Modulus, privateKey.Modulus);
    // At protection class 16 the modulus fits in 32 bytes, and the public exponent needs no more
    // than 3 bytes while the private one needs more.
    EXPECT_LE(publicKey.Modulus.size(), 32);
    EXPECT_LE(publicKey.Exponent.size(), 3);
    EXPECT_GT(privateKey.Exponent.size(), 3);

    // A second generation at the same class must give a different public key.
    TZRsaApi other;
    other.SetProtectionClass(16);
    other.Start();
    EXPECT_NE(other.PublicKey(), Keys.PublicKey());
}

TEST(TZRsaApi, KeyPairOfTheDefaultSize)
{
    TZRsaApi holder;
    ASSERT_EQ(holder.ProtectionClass(), TZRsaApi::DefaultProtectionClass);
    holder.Start();
    // A default-class key has a modulus of more than 120 bytes.
    EXPECT_GT(TZRsaKey::FromText(holder.PublicKey_Ansi()).Modulus.size(), 120);
    const QString secret = QStringLiteral("prefix") + QStringLiteral("qzv80461");
    EXPECT_EQ(ZRSADecryptFromBase64(holder, ZRSAEncryptToBase64(holder, secret, true)), secret);
}

TEST(TZRsaApi, DegenerateServerKeysAreRefused)
{
    TZRsaApi server;
    server.Start();
    const TZRsaKey real = TZRsaKey::FromText(server.PublicKey_Ansi());
    // A proper key passes the check and is returned unchanged.
    EXPECT_EQ(ZCheckedServerKey(server.PublicKey()), server.PublicKey());

    // Keeps the last half of the modulus bytes, so the exponent stays valid while the length falls
    // below the minimum.
    const QByteArray shortModulus = real.Modulus.right(real.Modulus.size() / 2);
    const struct
    {
        const char *Name;
        TZRsaKey Key;
        const char *Reason;
    } cases[] = {
        {"exponent 1: the secrets travel in clear", {QByteArray("\x01"), real.Modulus}, "показатель"},
        {"exponent 2", {QByteArray("\x02"), real.Modulus}, "показатель"},
        {"exponent above the modulus", {real.Modulus + QByteArray("\x01"), real.Modulus}, "показатель"},
        {"a modulus of half the length", {real.Exponent, shortModulus}, "модуль короче 1023 бит"},
    };
    for (const auto &c : cases) {
        TZRsaApi holder;
        holder.SetPublicKey_Ansi(c.Key.ToText());
        try {
            ZCheckedServerKey(holder.PublicKey());
            ADD_FAILURE() << c.Name;
        } catch (const EZRuntimeError &e) {
            // Only a fragment of the message is checked: the word naming the refused part.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Reason)))
                << c.Name << ": " << e.Message().toStdString();
        }
    }
}
