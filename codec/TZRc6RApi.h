#pragma once
// The session cipher: RC6 (20 rounds, 128-bit blocks) in cipher-feedback
// mode with 8-bit feedback, keyed with the SHA-1 digest of the UTF-16LE
// bytes of a key text. Data packets, search filters, vocabulary data and
// report results travel enciphered with it.
//
// One feedback block serves both directions and runs on from call to call
// until Restart or a new key puts it back to the initial vector (the RC6
// encryption of a zero block). Whoever must start a byte array from the
// initial vector asks for the restart.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

class TZRc6RApi
{
public:
    static constexpr int KeyLength = 100; // characters of a key text from GenKey

    TZRc6RApi();
    ~TZRc6RApi();
    TZRc6RApi(const TZRc6RApi &) = delete;
    TZRc6RApi &operator=(const TZRc6RApi &) = delete;

    // A new session key of KeyLength random characters (codes 0 to 254).
    void GenKey();
    QString KeyAsStr() const;
    void SetKeyAsStr(const QString &key);
    bool IsInitialized() const;
    // Drops the key: uninitialized again, as newly made.
    void Clear();

    // Puts the feedback block back to the initial vector.
    void Restart();

    // CFB-8 in place from the current feedback block; without a key
    // they raise "Cipher not initialized".
    void Encrypt(QByteArray &data);
    void Decrypt(QByteArray &data);

    // A byte array (QByteArray) or numeric array (TZVarArray) variant,
    // enciphered in place: elementSize × the number of its elements bytes.
    // Nothing happens unless enabled; an empty or null variant stays as it
    // is; restart puts the feedback block back afterwards.
    void EncryptVariant(QVariant &value, int elementSize, bool enabled, bool restart);
    void DecryptVariant(QVariant &value, int elementSize, bool enabled, bool restart);

    // Text as 8-bit ANSI bytes in a byte array variant, enciphered;
    // an empty text gives an unassigned variant.
    void EncryptStringToVariant(const QString &text, bool enabled, bool restart, QVariant &value);
    // The reverse: the byte array is deciphered in place and read as 8-bit
    // ANSI text; a null variant gives an empty text.
    QString DecryptVariantToString(QVariant &value, bool enabled, bool restart);

    // Random texts of the given length with codes 0 to 254.
    static QString GetNewSalt(int length);
    static QByteArray GetNewSalt_Ansi(int length);

private:
    struct Private;

    void CryptVariant(QVariant &value, int elementSize, bool enabled, bool restart, bool decrypt);
    void Crypt(char *data, qsizetype size, bool decrypt);

    QString FStringKey;
    std::unique_ptr<Private> d;
};
