/*
 * Moves texts between QString and the server's wire bytes, two bytes per character with the low
 * byte first, in both directions.
 */
#include "session/ZSecrets.h"
#include "codec/TZRsaApi.h"
#include "codec/ZSystem.h"
#include "platform/remote/DispCatalogue.h"
#include "platform/remote/IAppServer.h"
#include "session/IVmServer6JDDisp.h"

QString ZDecodeServerText(const QVariant &wire)
{
    const QByteArray base64 = wire.toByteArray();
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // Strict decoding fails on any non-Base64 character; an odd byte count cannot be UTF-16, and
    // an empty value is refused as well.
    if (base64.isEmpty() || !decoded || decoded.decoded.size() % 2 != 0)
        throw EZRuntimeError(QStringLiteral("Неверный формат ключа сервера"));
    const QByteArray &bytes = decoded.decoded;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(quint8(bytes[2 * i]) | (quint8(bytes[2 * i + 1]) << 8)));
    return text;
}

QByteArray ZEncryptSecret(const TZRsaApi &keys, const QString &prefix, const QString &value)
{
    // Each character of the packed result holds two Base64 characters.
    const QString packed = ZRSAEncryptToBase64(keys, prefix + value, true);
    QByteArray wire;
    wire.reserve(packed.size() * 2);
    for (const QChar c : packed) {
        wire.append(char(c.unicode() & 0xFF));
        wire.append(char(c.unicode() >> 8));
    }
    return wire;
}

QString ZGetKeyPrefix(IAppServer *server)
{
    QVariantList args;
    // GetKeyPrefix takes no arguments, and its result arrives in the same encoded form.
    return ZDecodeServerText(IVmServer6JDDisp(server).Invoke(ZDisp::GetKeyPrefix, args));
}
