#include "codec/TZRc6RApi.h"
#include "codec/TZGenApi.h"
#include "codec/ZRc6Block.h"
#include "codec/ZSystem.h"
#include "platform/core/AnsiText.h"
#include "platform/core/TZVarArray.h"
#include <QStringEncoder>
#include <crypto++/sha.h>
#include <cstring>

namespace {

constexpr int BlockSize = TZRc6Block::BlockSize;
// Deciphering reads the cipher text in runs of this many bytes, each behind
// the feedback block that precedes it.
constexpr qsizetype DecryptRun = 4096;

// The bytes of an array variant that the cipher runs over.
struct ArrayBytes
{
    QByteArray *data = nullptr;
    qint64 elementCount = 0;
};

ArrayBytes ArrayOf(QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QByteArray>()) {
        auto *bytes = static_cast<QByteArray *>(value.data());
        return {bytes, bytes->size()};
    }
    if (value.metaType() == QMetaType::fromType<TZVarArray>()) {
        auto *array = static_cast<TZVarArray *>(value.data());
        return {&array->Data, array->ElemCount()};
    }
    throw EZRuntimeError(QStringLiteral("Шифрование возможно только для массива байтов или числового массива"));
}

bool IsEmptyOrNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

struct TZRc6RApi::Private
{
    TZRc6Block cipher;
    quint8 initialVector[BlockSize] = {};
    quint8 feedback[BlockSize] = {};
    bool keyed = false;

    void DecryptRuns(quint8 *data, qsizetype size);
};

TZRc6RApi::TZRc6RApi() : d(std::make_unique<Private>()) {}

TZRc6RApi::~TZRc6RApi() = default;

void TZRc6RApi::GenKey()
{
    SetKeyAsStr(GetNewSalt(KeyLength));
}

QString TZRc6RApi::KeyAsStr() const
{
    return FStringKey;
}

// Key := SHA-1 of the key text's UTF-16LE bytes (20 bytes, which RC6 takes
// as it is); initial vector := the key's encryption of a zero block.
void TZRc6RApi::SetKeyAsStr(const QString &key)
{
    FStringKey = key;
    const QByteArray text = QStringEncoder(QStringEncoder::Utf16LE)(key);
    quint8 digest[CryptoPP::SHA1::DIGESTSIZE];
    CryptoPP::SHA1().CalculateDigest(digest, reinterpret_cast<const quint8 *>(text.constData()), size_t(text.size()));
    d->cipher.SetKey(digest, sizeof digest);
    const quint8 zero[BlockSize] = {};
    d->cipher.EncryptBlock(zero, d->initialVector);
    d->keyed = true;
    Restart();
}

bool TZRc6RApi::IsInitialized() const
{
    return d->keyed;
}

void TZRc6RApi::Clear()
{
    FStringKey.clear();
    d = std::make_unique<Private>();
}

void TZRc6RApi::Restart()
{
    std::memcpy(d->feedback, d->initialVector, BlockSize);
}

void TZRc6RApi::Encrypt(QByteArray &data)
{
    Crypt(data.data(), data.size(), false);
}

void TZRc6RApi::Decrypt(QByteArray &data)
{
    Crypt(data.data(), data.size(), true);
}

// Each byte is combined with the first byte of the encrypted feedback block;
// the cipher byte then enters the feedback block from the end.
void TZRc6RApi::Crypt(char *data, qsizetype size, bool decrypt)
{
    if (!d->keyed)
        throw EZRuntimeError(QStringLiteral("Cipher not initialized"));
    if (decrypt)
        d->DecryptRuns(reinterpret_cast<quint8 *>(data), size);
    else
        d->cipher.EncipherCfb8(d->feedback, reinterpret_cast<quint8 *>(data), size_t(size));
}

// The cipher text is the feedback: the blocks of a whole run are known
// before any byte is deciphered, so they are enciphered side by side.
void TZRc6RApi::Private::DecryptRuns(quint8 *data, qsizetype size)
{
    quint8 stream[BlockSize + DecryptRun];
    quint8 keyStream[DecryptRun];
    std::memcpy(stream, feedback, BlockSize);
    for (qsizetype done = 0; done < size;) {
        const qsizetype run = qMin(size - done, DecryptRun);
        std::memcpy(stream + BlockSize, data + done, size_t(run));
        cipher.FirstBytesOfWindows(stream, size_t(run), keyStream);
        for (qsizetype i = 0; i < run; ++i)
            data[done + i] ^= keyStream[i];
        std::memmove(stream, stream + run, BlockSize);
        done += run;
    }
    std::memcpy(feedback, stream, BlockSize);
}

void TZRc6RApi::EncryptVariant(QVariant &value, int elementSize, bool enabled, bool restart)
{
    CryptVariant(value, elementSize, enabled, restart, false);
}

void TZRc6RApi::DecryptVariant(QVariant &value, int elementSize, bool enabled, bool restart)
{
    CryptVariant(value, elementSize, enabled, restart, true);
}

void TZRc6RApi::CryptVariant(QVariant &value, int elementSize, bool enabled, bool restart, bool decrypt)
{
    if (!enabled)
        return;
    if (!IsEmptyOrNull(value)) {
        const ArrayBytes array = ArrayOf(value);
        const qint64 size = qint64(elementSize) * array.elementCount;
        if (elementSize < 0 || size > array.data->size())
            throw EZRuntimeError(QStringLiteral("Размер данных массива меньше, чем требуется для шифрования"));
        Crypt(array.data->data(), size, decrypt);
    }
    if (restart)
        Restart();
}

void TZRc6RApi::EncryptStringToVariant(const QString &text, bool enabled, bool restart, QVariant &value)
{
    value = QVariant();
    if (text.isEmpty())
        return;
    value = AnsiFromUnicode(text);
    EncryptVariant(value, 1, enabled, restart);
}

QString TZRc6RApi::DecryptVariantToString(QVariant &value, bool enabled, bool restart)
{
    if (IsEmptyOrNull(value))
        return QString();
    DecryptVariant(value, 1, enabled, restart);
    return UnicodeFromAnsi(*ArrayOf(value).data);
}

QString TZRc6RApi::GetNewSalt(int length)
{
    QString salt(qMax(length, 0), Qt::Uninitialized);
    for (QChar &c : salt)
        c = QChar(TZGenApi::ZRandom());
    return salt;
}

QByteArray TZRc6RApi::GetNewSalt_Ansi(int length)
{
    QByteArray salt(qMax(length, 0), Qt::Uninitialized);
    for (char &c : salt)
        c = char(TZGenApi::ZRandom());
    return salt;
}
