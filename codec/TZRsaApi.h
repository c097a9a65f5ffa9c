#pragma once
// The RSA key holder. At login the client receives the application server's
// public key as text and enciphers every secret with it (the session key
// text, user name and password, passwords in user administration); the
// server deciphers them with its private key.
//
// The enciphered bytes are "111" followed by the message's bits, cut into
// blocks one bit shorter than the modulus; each block becomes x^e mod n
// written with as many bits as the modulus has. Keys and results travel in
// a 6-bit text of their own alphabet.
#include <QByteArray>
#include <QString>

// One RSA key: exponent and modulus as unsigned big-endian bytes.
struct TZRsaKey
{
    QByteArray Exponent;
    QByteArray Modulus;

    // The key string in its text form: 32-bit little-endian length and
    // bytes of the exponent, then of the modulus, in the 6-bit text.
    QByteArray ToText() const;
    // Raises on a text that is not a key string.
    static TZRsaKey FromText(const QByteArray &text);
};

// The 6-bit text: the bits of the bytes, most significant first, six to a
// symbol of "aAbB…zZ0123456789+=", the last group filled with zero bits.
QByteArray ZEncode6BitText(const QByteArray &bytes);
// Whole bytes of the symbols' bits; leftover bits are dropped. A symbol
// outside the alphabet gives an empty result and *ok = false.
QByteArray ZDecode6BitText(const QByteArray &text, bool *ok = nullptr);

class TZRsaApi
{
public:
    static constexpr int DefaultProtectionClass = 64;
    static constexpr int MaxKeyBits = 8192;

    TZRsaApi();

    QString PublicKey() const;
    void SetPublicKey(const QString &key);
    QByteArray PublicKey_Ansi() const { return FPublKey; }
    void SetPublicKey_Ansi(const QByteArray &key) { FPublKey = key; }

    // No caller in this program; these are kept as part of the unit's named interface.
    QString PrivatKey() const;
    void SetPrivatKey(const QString &key);
    QByteArray PrivatKey_Ansi() const { return FPrivKey; }
    void SetPrivatKey_Ansi(const QByteArray &key) { FPrivKey = key; }

    // Random bytes behind each prime of a key pair made by Start.
    int ProtectionClass() const { return FProtectionClass; }
    void SetProtectionClass(int byteCount) { FProtectionClass = byteCount; }

    // The text's UTF-16LE bytes enciphered with the public key, as 6-bit text.
    QString FRSAEncrypt(const QString &text) const;
    // The reverse with the private key. Raises on data that this key did
    // not encipher, and on an odd number of deciphered bytes.
    QString FRSADecrypt(const QString &text) const;

    // Makes a new key pair: two primes from ProtectionClass random bytes each.
    void Start();

private:
    QByteArray FPublKey;
    QByteArray FPrivKey;
    int FProtectionClass;
};

// Base64 of the text's UTF-16LE bytes, two Base64 characters packed into
// each character of the result (the first in the low byte): read as bytes,
// the result is the Base64 text. Keys and one-time prefixes come from the
// server this way.
QString ZWideBase64Encode(const QString &text);
// The reverse; raises on anything that is not such a text.
QString ZWideBase64Decode(const QString &packed);

// The shortest modulus a server key may have: our server's keys are the
// product of two primes of 64 bytes with the top bit set, so at least 1023
// bits.
constexpr int ZMinServerKeyBits = 1023;

// The server's public key text when it is fit to encipher secrets with;
// raises EZRuntimeError with the reason for a degenerate one (an exponent
// below 3 leaves the secrets in clear, a short modulus is easily factored).
QString ZCheckedServerKey(const QString &key);

// A secret for the server: FRSAEncrypt and then ZWideBase64Encode. A
// disabled call or an empty text gives the text back unchanged.
QString ZRSAEncryptToBase64(const TZRsaApi &holder, const QString &text, bool enabled);
// The server's side: the secret back with the private key.
QString ZRSADecryptFromBase64(const TZRsaApi &holder, const QString &text);
