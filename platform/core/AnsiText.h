#pragma once
// 8-bit stored text: every AnsiString of the registry (Z-strings, blobs,
// vocabulary strings) is Windows-1251. Characters outside it become '?'.
#include <QByteArray>
#include <QString>

QByteArray AnsiFromUnicode(const QString &text);
QString UnicodeFromAnsi(const QByteArray &bytes);
