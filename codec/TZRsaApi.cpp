/*
 * Implements RSA over bit strings, the 6-bit text encoding of keys and cipher text, and a base64
 * form packed into wide characters. A key text holds the exponent and then the modulus, each as a
 * 4-byte little-endian length followed by big-endian bytes, all run through ZEncode6BitText. To
 * encrypt, the message bytes get three leading 1 bits and are cut into blocks of k - 1 bits, where
 * k is the modulus bit count. Each block becomes k cipher bits, and decryption undoes every step
 * in reverse order. Start makes a key pair, and ZCheckedServerKey vets a key sent by a server
 * before use.
 */
#include "codec/TZRsaApi.h"
#include "codec/TZRc6RApi.h"
#include "codec/ZSystem.h"
#include "platform/core/AnsiText.h"
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <crypto++/integer.h>
#include <crypto++/nbtheory.h>
#include <cstring>
#include <vector>

namespace {

using CryptoPP::Integer;
using Bits = std::vector<bool>;

// 64 symbols, one for each 6-bit value: value v is written as SixBitAlphabet[v]. Decoding finds a
// symbol's value by its position here.
const char SixBitAlphabet[] = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ0123456789+=";

// The public exponent of a new key pair starts here.
const long FirstExponent = 65537;

// Every failure in this file reaches the caller as an EZRuntimeError carrying the message text.
[[noreturn]] void Fail(const char *message)
{
    throw EZRuntimeError(QString::fromUtf8(message));
}

[[noreturn]] void FailData()
{
    Fail("Неверные зашифрованные данные RSA");
}

QByteArray Utf16Le(const QString &text)
{
    return QStringEncoder(QStringEncoder::Utf16LE)(text);
}

// An odd byte count cannot be UTF-16, so it is refused. With ConvertInitialBom a leading byte
// order mark stays in the text as a character rather than being dropped, so Utf16Le gives back the
// same bytes.
QString FromUtf16Le(const QByteArray &bytes)
{
    if (bytes.size() % 2 != 0)
        Fail("Длина строки должна быть четной");
    return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::ConvertInitialBom)(bytes);
}

// The bytes are read as an unsigned big-endian number, and an empty array gives zero.
Integer IntegerOf(const QByteArray &bigEndian)
{
    return Integer(reinterpret_cast<const CryptoPP::byte *>(bigEndian.constData()), size_t(bigEndian.size()));
}

// Writes the shortest big-endian form, so leading zero bytes do not survive a round trip through
// IntegerOf.
QByteArray BytesOf(const Integer &value)
{
    QByteArray bytes(int(value.ByteCount()), Qt::Uninitialized);
    value.Encode(reinterpret_cast<CryptoPP::byte *>(bytes.data()), size_t(bytes.size()));
    return bytes;
}

// ---- bit strings, most significant bit first

Bits BitsOf(const QByteArray &bytes)
{
    // Eight bits per byte, most significant first: the byte 0xA0 gives 1,0,1,0,0,0,0,0.
    Bits bits;
    bits.reserve(size_t(bytes.size()) * 8);
    for (char byte : bytes)
        for (int i = 7; i >= 0; --i)
            bits.push_back((quint8(byte) >> i) & 1);
    return bits;
}

QByteArray BytesOf(const Bits &bits) // a multiple of 8 bits
{
    // One byte per whole 8 bits; any bits left over at the end are ignored.
    QByteArray bytes(qsizetype(bits.size() / 8), 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            bytes[qsizetype(i / 8)] = char(quint8(bytes[qsizetype(i / 8)]) | (0x80 >> (i % 8)));
    return bytes;
}

// The count bits starting at first, read as an unsigned number whose first bit is the highest.
Integer IntegerOf(Bits::const_iterator first, size_t count)
{
    Integer value;
    for (size_t i = 0; i < count; ++i)
        if (first[qsizetype(i)])
            value.SetBit(count - 1 - i);
    return value;
}

void AppendBits(Bits &bits, const Integer &value, size_t count)
{
    // Writes the low count bits of value, highest first; any bits of value above them are dropped.
    for (size_t i = count; i-- > 0;)
        bits.push_back(value.GetBit(i));
}

void PadFront(Bits &bits, size_t multiple)
{
    // For example, 10 bits and a multiple of 7 give (7 - 3) % 7 = 4 zeros in front, making 14
    // bits. A length that is already a multiple adds nothing.
    const size_t missing = (multiple - bits.size() % multiple) % multiple;
    bits.insert(bits.begin(), missing, false);
}

// Removes leading zeros but never shortens the string below keep bits.
void StripLeadingZeros(Bits &bits, size_t keep)
{
    size_t zeros = 0;
    while (zeros < bits.size() && bits.size() - zeros > keep && !bits[zeros])
        ++zeros;
    bits.erase(bits.begin(), bits.begin() + qsizetype(zeros));
}

// ---- RSA with the "111" marker and blocks of k - 1 bits

struct UsableKey
{
    Integer exponent;
    Integer modulus;
    // Every block cipher number is written in exactly k bits.
    size_t k; // bits of the modulus
};

// Rejects an empty key text, a modulus under 2 bits, a zero exponent, and any part longer than
// MaxKeyBits before the numbers are used.
UsableKey UsableKeyOf(const QByteArray &keyText)
{
    if (keyText.isEmpty())
        Fail("Ключ RSA не задан");
    const TZRsaKey key = TZRsaKey::FromText(keyText);
    UsableKey usable{IntegerOf(key.Exponent), IntegerOf(key.Modulus), 0};
    usable.k = usable.modulus.BitCount();
    if (usable.k < 2)
        Fail("Модуль ключа RSA слишком мал");
    if (usable.exponent.IsZero())
        Fail("Показатель ключа RSA равен нулю");
    if (usable.k > TZRsaApi::MaxKeyBits || usable.exponent.BitCount() > TZRsaApi::MaxKeyBits)
        Fail("Ключ RSA слишком длинный");
    return usable;
}

QByteArray RsaEncrypt(const QByteArray &message, const UsableKey &key)
{
    // The 111 marker keeps the first block from being all zeros and lets decryption find where the
    // message starts once it strips leading zeros.
    Bits plain{true, true, true};
    const Bits messageBits = BitsOf(message);
    plain.insert(plain.end(), messageBits.begin(), messageBits.end());
    // Blocks are k - 1 bits wide, so each block value is below 2^(k-1) and therefore below the
    // k-bit modulus. For example, with k = 16 a one-byte message gives 3 + 8 = 11 bits, padded in
    // front to 15 bits, which is one block.
    PadFront(plain, key.k - 1);

    Bits cipher;
    for (size_t at = 0; at < plain.size(); at += key.k - 1) {
        const Integer x = IntegerOf(plain.begin() + qsizetype(at), key.k - 1);
        // A zero block is written as zero without exponentiation. Each result is written in k
        // bits.
        AppendBits(cipher, x.IsZero() ? x : a_exp_b_mod_c(x, key.exponent, key.modulus), key.k);
    }
    // Leading zeros are dropped, keeping at least one bit, and the rest is padded in front to
    // whole bytes.
    StripLeadingZeros(cipher, 1);
    PadFront(cipher, 8);
    return BytesOf(cipher);
}

QByteArray RsaDecrypt(const QByteArray &cipherBytes, const UsableKey &key)
{
    Bits cipher = BitsOf(cipherBytes);
    StripLeadingZeros(cipher, 0);
    // Padding in front to a multiple of k gives back the zero bits that encryption stripped from
    // the first block.
    PadFront(cipher, key.k);

    Bits plain;
    for (size_t at = 0; at < cipher.size(); at += key.k) {
        const Integer y = IntegerOf(cipher.begin() + qsizetype(at), key.k);
        // A block value at or above the modulus cannot come from RsaEncrypt, so it is rejected.
        if (y >= key.modulus)
            FailData();
        const Integer x = a_exp_b_mod_c(y, key.exponent, key.modulus);
        // A result must fit the k - 1 bits of a plain block, or the data is refused.
        if (x.BitCount() > key.k - 1)
            FailData();
        AppendBits(plain, x, key.k - 1);
    }
    StripLeadingZeros(plain, 0);
    // After the leading zeros go, the text must start with the 111 marker and the rest must be
    // whole bytes.
    if (plain.size() < 3 || !plain[0] || !plain[1] || !plain[2] || (plain.size() - 3) % 8 != 0)
        FailData();
    plain.erase(plain.begin(), plain.begin() + 3);
    return BytesOf(plain);
}

// The first prime at or above a number of the given count of random bytes.
// The top bit is set, so that the modulus of two such primes has at least
// 16 * byteCount - 1 bits.
Integer RandomPrime(int byteCount)
{
    // Each byte is random in the range 0 to 254.
    QByteArray bytes = TZRc6RApi::GetNewSalt_Ansi(byteCount);
    if (!bytes.isEmpty())
        bytes[0] = char(quint8(bytes[0]) | 0x80);
    Integer candidate = IntegerOf(bytes);
    // A zero-length request gives zero, which is raised to 2 so the search starts at the smallest
    // prime.
    if (candidate < Integer::Two())
        candidate = Integer::Two();
    // Tests each following number in turn until one is prime.
    while (!CryptoPP::IsPrime(candidate))
        ++candidate;
    return candidate;
}

void AppendLengthAndBytes(QByteArray &out, const QByteArray &bytes)
{
    char length[4];
    // The length comes first, as 4 bytes little-endian.
    qToLittleEndian(quint32(bytes.size()), length);
    out.append(length, 4);
    out.append(bytes);
}

// Moves the view past the length and the bytes. It returns false when the length field is short or
// the length runs past the end, and in that case the view may already be partly moved.
bool TakeLengthAndBytes(QByteArrayView &in, QByteArray &bytes)
{
    if (in.size() < 4)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(in.data());
    in = in.sliced(4);
    if (length > quint32(in.size()))
        return false;
    bytes = in.first(qsizetype(length)).toByteArray();
    in = in.sliced(qsizetype(length));
    return true;
}

} // namespace

QByteArray ZEncode6BitText(const QByteArray &bytes)
{
    Bits bits = BitsOf(bytes);
    // The bits are padded at the end with zeros to a multiple of 6. One byte (8 bits) becomes 12
    // bits, which is 2 symbols, and 3 bytes become exactly 4 symbols.
    bits.resize((bits.size() + 5) / 6 * 6, false);
    QByteArray text;
    text.reserve(qsizetype(bits.size() / 6));
    for (size_t at = 0; at < bits.size(); at += 6) {
        int value = 0;
        for (size_t i = at; i < at + 6; ++i)
            value = value << 1 | int(bits[i]);
        text.append(SixBitAlphabet[value]);
    }
    return text;
}

QByteArray ZDecode6BitText(const QByteArray &text, bool *ok)
{
    Bits bits;
    bits.reserve(size_t(text.size()) * 6);
    for (char symbol : text) {
        // Any symbol outside the alphabet, including a NUL char that strchr would otherwise match
        // at the terminator, makes the whole text invalid.
        const char *found = symbol ? std::strchr(SixBitAlphabet, symbol) : nullptr;
        if (!found) {
            if (ok)
                *ok = false;
            return QByteArray();
        }
        const int value = int(found - SixBitAlphabet);
        for (int i = 5; i >= 0; --i)
            bits.push_back((value >> i) & 1);
    }
    // Bits beyond the last whole byte came from encoding padding and are dropped: 2 symbols give
    // 12 bits, which is 1 byte.
    bits.resize(bits.size() / 8 * 8);
    if (ok)
        *ok = true;
    return BytesOf(bits);
}

QByteArray TZRsaKey::ToText() const
{
    QByteArray key;
    // The value goes through IntegerOf and BytesOf, so leading zero bytes are removed before it is
    // written.
    AppendLengthAndBytes(key, BytesOf(IntegerOf(Exponent)));
    AppendLengthAndBytes(key, BytesOf(IntegerOf(Modulus)));
    return ZEncode6BitText(key);
}

TZRsaKey TZRsaKey::FromText(const QByteArray &text)
{
    bool ok = false;
    const QByteArray bytes = ZDecode6BitText(text, &ok);
    QByteArrayView in(bytes);
    TZRsaKey key;
    // The text is refused unless it decodes, both fields read fully, and no bytes are left over.
    if (!ok || !TakeLengthAndBytes(in, key.Exponent) || !TakeLengthAndBytes(in, key.Modulus) || !in.isEmpty())
        Fail("Неверный формат ключа RSA");
    return key;
}

TZRsaApi::TZRsaApi() : FProtectionClass(DefaultProtectionClass) {}

QString TZRsaApi::PublicKey() const
{
    // Keys are held as 8-bit ANSI bytes and converted at the QString boundary.
    return UnicodeFromAnsi(FPublKey);
}

void TZRsaApi::SetPublicKey(const QString &key)
{
    FPublKey = AnsiFromUnicode(key);
}

QString TZRsaApi::PrivatKey() const
{
    return UnicodeFromAnsi(FPrivKey);
}

void TZRsaApi::SetPrivatKey(const QString &key)
{
    FPrivKey = AnsiFromUnicode(key);
}

QString TZRsaApi::FRSAEncrypt(const QString &text) const
{
    // Encrypts the UTF-16LE bytes of the text with the public key. The cipher bytes become 6-bit
    // text, which is plain ASCII, so they are read as Latin-1.
    const QByteArray cipher = RsaEncrypt(Utf16Le(text), UsableKeyOf(FPublKey));
    return QString::fromLatin1(ZEncode6BitText(cipher));
}

QString TZRsaApi::FRSADecrypt(const QString &text) const
{
    const UsableKey key = UsableKeyOf(FPrivKey);
    bool ok = false;
    const QByteArray cipher = ZDecode6BitText(AnsiFromUnicode(text), &ok);
    if (!ok)
        FailData();
    // Decrypts with the private key. A text with symbols outside the alphabet is refused as bad
    // data before any RSA work.
    return FromUtf16Le(RsaDecrypt(cipher, key));
}

// The small fixed exponent is the public one: a private exponent that
// anyone can guess would let every holder of the modulus decipher.
void TZRsaApi::Start()
{
    // FProtectionClass is the byte length of each prime. Two such primes make a modulus of up to
    // 16 × FProtectionClass bits, and that must not exceed MaxKeyBits.
    if (FProtectionClass < 1 || FProtectionClass * 16 > MaxKeyBits)
        Fail("Недопустимый размер ключа RSA");
    Integer p, q;
    // New primes are drawn until they differ, because p equal to q would not give a working key.
    do {
        p = RandomPrime(FProtectionClass);
        q = RandomPrime(FProtectionClass);
    } while (p == q);
    const Integer n = p * q;
    const Integer phi = (p - 1) * (q - 1);
    Integer e = FirstExponent;
    // e stays odd as it goes up by 2 and stops at the first value that shares no factor with phi,
    // so the inverse on the next line exists.
    while (Integer::Gcd(e, phi) != Integer::One())
        e += 2;
    const Integer d = e.InverseMod(phi);
    // Both key texts carry the same modulus and differ only in the exponent.
    FPublKey = TZRsaKey{BytesOf(e), BytesOf(n)}.ToText();
    FPrivKey = TZRsaKey{BytesOf(d), BytesOf(n)}.ToText();
}

QString ZWideBase64Encode(const QString &text)
{
    const QByteArray base64 = Utf16Le(text).toBase64(); // always of even length
    QString packed(base64.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < packed.size(); ++i)
        packed[i] = QChar(quint8(base64[2 * i]) | quint16(quint8(base64[2 * i + 1])) << 8);
    return packed;
}

QString ZWideBase64Decode(const QString &packed)
{
    // The UTF-16LE bytes of the packed text are exactly the base64 characters again. Any invalid
    // base64 makes decoding fail instead of being skipped.
    auto decoded = QByteArray::fromBase64Encoding(Utf16Le(packed), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        Fail("Неверный формат текста Base64");
    return FromUtf16Le(*decoded);
}

QString ZCheckedServerKey(const QString &key)
{
    const UsableKey usable = UsableKeyOf(AnsiFromUnicode(key));
    const QString refused = QStringLiteral("Сервер прислал непригодный ключ шифрования: %1. Вход невозможен.");
    // The exponent must be odd, at least 3, and below the modulus.
    if (usable.exponent < Integer(3) || usable.exponent >= usable.modulus || usable.exponent.IsEven())
        throw EZRuntimeError(refused.arg(QStringLiteral("недопустимый показатель")));
    // A key shorter than ZMinServerKeyBits is refused, so login stops there.
    if (usable.k < ZMinServerKeyBits)
        throw EZRuntimeError(refused.arg(QStringLiteral("модуль короче %1 бит").arg(ZMinServerKeyBits)));
    return key;
}

QString ZRSAEncryptToBase64(const TZRsaApi &holder, const QString &text, bool enabled)
{
    // When encryption is off or the text is empty, the text is returned unchanged.
    if (!enabled || text.isEmpty())
        return text;
    return ZWideBase64Encode(holder.FRSAEncrypt(text));
}

QString ZRSADecryptFromBase64(const TZRsaApi &holder, const QString &text)
{
    return holder.FRSADecrypt(ZWideBase64Decode(text));
}
