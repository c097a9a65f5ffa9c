#include "platform/core/AnsiText.h"
#include <QStringDecoder>
#include <QStringEncoder>

// Windows-1251 is a single-byte code page without shift state, so one
// converter per thread can be reused: looking one up costs more than most
// texts take to convert.

QByteArray AnsiFromUnicode(const QString &text)
{
    thread_local QStringEncoder encoder("windows-1251", QStringConverter::Flag::Default);
    QByteArray bytes = encoder.encode(text);
    return bytes;
}

QString UnicodeFromAnsi(const QByteArray &bytes)
{
    thread_local QStringDecoder decoder("windows-1251", QStringConverter::Flag::Default);
    QString text = decoder.decode(bytes);
    return text;
}
