#pragma once
// The MAC address that the client sends at login.
#include <QByteArray>
#include <QString>

// The text when no adapter address can be read.
inline const QString ZMacNotFound = QStringLiteral(" MAC адрес не найден!");

// Six bytes as two upper-case hexadecimal digits each, joined by "-";
// anything else gives the not-found text.
QString ZFormatMacAddress(const QByteArray &address);

// The address of the first network adapter that has one (loopback and
// all-zero addresses skipped, adapters in index order).
void ZGetMacAddress(QString &text);
