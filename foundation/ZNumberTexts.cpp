/*
 * Integer and number-text helpers: padding, trailing-character stripping, splitting and joining
 * 64-bit values, and reading a one-dimensional variant array into qint32 values, where anything
 * else raises EZRuntimeError.
 */
#include "foundation/ZNumberTexts.h"
#include "codec/ZSystem.h"
#include "platform/core/TZVarArray.h"
#include <cmath>

QString ZIntToStrPad(qint32 value, int width, QChar pad)
{
    if (value == 0)
        return QString();
    const QString text = QString::number(value);
    if (value < 0)
        return text;
    return text.rightJustified(width, pad);
}

namespace {

bool ZIsIntegerText(const QString &text)
{
    // One leading sign is allowed, but a lone sign is rejected. The digits are checked first;
    // toInt then rejects values beyond qint32, such as "3000000000".
    qsizetype i = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text.at(i).unicode() < '0' || text.at(i).unicode() > '9')
            return false;
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

} // namespace

bool ZPadNumberText(const QString &text, int width, QString &out, QChar pad)
{
    out.clear();
    // "42" at width 5 with a space gives "   42"; a sign counts toward the width.
    if (!ZIsIntegerText(text) || text.size() > width)
        return false;
    out = QString(width - text.size(), pad) + text;
    return true;
}

void ZStripTrailingChar(QByteArray &text, char character)
{
    while (!text.isEmpty() && text.back() == character)
        text.chop(1);
}

qint64 ZMakeInt64(qint32 low, qint32 high)
{
    // low is taken as unsigned 32 bits so its sign does not spread into the high half: low -1 with
    // high 1 gives 0x1FFFFFFFF.
    return qint64((quint64(quint32(high)) << 32) | quint32(low));
}

qint32 ZInt64Lo(qint64 value)
{
    return qint32(quint32(quint64(value) & 0xFFFFFFFFu));
}

namespace {

[[noreturn]] void ZRaiseNotIntegerArray()
{
    throw EZRuntimeError(QStringLiteral("Ожидался одномерный массив целых чисел"));
}

qint32 ZVarArrayElement(const TZVarArray &array, qint64 index)
{
    const std::optional<double> value = array.ValueAt(index);
    if (!value)
        ZRaiseNotIntegerArray();
    // A fractional value is rounded to the nearest integer before narrowing to qint32.
    return qint32(std::llrint(*value));
}

} // namespace

QList<qint32> ZVariantArrayToList(const QVariant &value)
{
    QList<qint32> list;
    if (value.isNull())
        return list;
    if (value.metaType() == QMetaType::fromType<TZVarArray>()) {
        const TZVarArray array = value.value<TZVarArray>();
        // Only a consistent array with one bound pair is read, by element index from 0 to
        // ElemCount.
        if (array.Bounds.size() != 1 || !array.IsConsistent())
            ZRaiseNotIntegerArray();
        for (qint64 i = 0; i < array.ElemCount(); ++i)
            list.append(ZVarArrayElement(array, i));
        return list;
    }
    if (value.metaType() != QMetaType::fromType<QVariantList>())
        ZRaiseNotIntegerArray();
    for (const QVariant &item : value.toList()) {
        bool ok = false;
        // Each item must convert to int; the first that does not raises.
        const qint32 n = item.toInt(&ok);
        if (!ok)
            ZRaiseNotIntegerArray();
        list.append(n);
    }
    return list;
}
