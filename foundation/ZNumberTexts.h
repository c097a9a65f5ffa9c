#pragma once
// Small integer and number-text routines.
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// No caller in this program; these two are kept as part of the unit's named interface.
inline qint32 ZMaxInt(qint32 a, qint32 b)
{
    return a > b ? a : b;
}
inline qint32 ZMinInt(qint32 a, qint32 b)
{
    return a < b ? a : b;
}
// Positive: decimal text left-padded to width; negative: unpadded; 0: empty.
QString ZIntToStrPad(qint32 value, int width, QChar pad);
// The integer text left-padded to width into out; False (out empty) when the
// text is no integer or is longer than width.
bool ZPadNumberText(const QString &text, int width, QString &out, QChar pad);
void ZStripTrailingChar(QByteArray &text, char character);
// high * 2^32 + low, the low part taken unsigned.
qint64 ZMakeInt64(qint32 low, qint32 high);
qint32 ZInt64Lo(qint64 value);
// The integers of a one-dimensional variant array (a TZVarArray or a
// QVariantList) from low to high bound; empty for Null. Raises
// EZRuntimeError for anything else.
QList<qint32> ZVariantArrayToList(const QVariant &value);
