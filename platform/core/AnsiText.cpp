#include "platform/core/AnsiText.h"
#include <QStringDecoder>
#include <QStringEncoder>

QByteArray AnsiFromUnicode(const QString &text)
{
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Default);
    QByteArray bytes = encoder.encode(text);
    return bytes;
}

QString UnicodeFromAnsi(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1251", QStringConverter::Flag::Default);
    QString text = decoder.decode(bytes);
    return text;
}
