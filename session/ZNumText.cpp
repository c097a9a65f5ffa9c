/*
 * Converts between number texts and values with "," as the decimal mark. Both parsers match a
 * strict pattern before converting, so any text the pattern rejects is not a number. The To-value
 * routines raise EZInputError on a bad text, the Is-routines only report it, and the To-text
 * routines write the empty text for values treated as unset.
 */
#include "session/ZNumText.h"
#include "codec/ZSystem.h"
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// Digits with an optional sign, one decimal comma and an exponent.
const QRegularExpression &FloatPattern()
{
    // The comma is the only decimal mark accepted, so "1.5" fails while "1,5", ",5" and "2,e3"
    // pass; blanks inside never match.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
    return pattern;
}

bool ParseFloat(const QString &text, double &value)
{
    const QString trimmed = text.trimmed();
    if (!FloatPattern().match(trimmed).hasMatch())
        return false;
    bool ok = false;
    value = QString(trimmed).replace(ZDecimalSeparator, QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(value);
}

bool ParseInt(const QString &text, qint32 &value)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d{1,10}$"));
    if (!pattern.match(trimmed).hasMatch())
        return false;
    // At most ten digits always fit in 64 bits, so this read cannot overflow, and the range check
    // then rejects a value such as 9999999999.
    const qint64 wide = trimmed.toLongLong();
    if (wide < std::numeric_limits<qint32>::min() || wide > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(wide);
    return true;
}

} // namespace

bool ZIsFloatText(const QString &AText)
{
    double value = 0;
    return ParseFloat(AText, value);
}

bool ZIsIntegerText(const QString &AText)
{
    qint32 value = 0;
    return ParseInt(AText, value);
}

double ZStrToFloat(const QString &AText)
{
    // Only the exactly empty text gives 0; a text of blanks alone reaches ParseFloat and raises.
    if (AText.isEmpty())
        return 0;
    double value = 0;
    if (!ParseFloat(AText, value))
        throw EZInputError(QStringLiteral("Ошибка преобразования данных!"));
    return value;
}

void ZFloatToStr(QString &AText, double AValue)
{
    if (AValue == 0) {
        AText.clear();
        return;
    }
    // Up to 15 significant digits; an exponent as "E20" or "E-7".
    QString text = QString::number(AValue, 'g', 15).toUpper();
    // QString::number writes the exponent as "e+20" or "e-07"; the plus sign and leading zeros are
    // dropped, so 1e20 becomes "1E20" and 1.5e-7 becomes "1,5E-7".
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    if (e >= 0) {
        const bool negative = text.at(e + 1) == QLatin1Char('-');
        QString digits = text.mid(e + 2);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        text = text.left(e + 1) + (negative ? QStringLiteral("-") : QString()) + digits;
    }
    AText = text.replace(QLatin1Char('.'), ZDecimalSeparator);
}

void ZFloatToSQL(QString &AText, double AValue)
{
    // An SQL literal is needed, so zero is written as "0" instead of the empty text, and the comma
    // is turned back into a point.
    if (AValue == 0) {
        AText = QStringLiteral("0");
        return;
    }
    ZFloatToStr(AText, AValue);
    AText.replace(ZDecimalSeparator, QLatin1Char('.'));
}

qint32 ZStrToInt(const QString &AText)
{
    if (AText.trimmed().isEmpty())
        return 0;
    qint32 value = 0;
    if (!ParseInt(AText, value))
        throw EZInputError(QStringLiteral("\"%1\" не является целым числом").arg(AText));
    return value;
}

void ZIntToStr(qint32 AValue, QString &AText)
{
    AText = AValue == 0 ? QString() : QString::number(AValue);
}

qint32 ZStrToIntDef(const QString &AText, const QVariant &ADefault)
{
    if (AText.trimmed().isEmpty())
        return ADefault.toInt();
    return ZStrToInt(AText);
}

void ZIntToStr_NotNeg(qint32 AValue, QString &AText)
{
    AText = AValue < 0 ? QString() : QString::number(AValue);
}

void ZIntToStr_NotNull(qint32 AValue, const QVariant &ANullValue, QString &AText)
{
    // A null ANullValue marks no value as unset; otherwise that value and every negative one give
    // the empty text.
    const bool isNullValue = !ANullValue.isNull() && ANullValue.toInt() == AValue;
    AText = AValue < 0 || isNullValue ? QString() : QString::number(AValue);
}

void ZIntToStr_Min2(qint32 AValue, QString &AText)
{
    AText = AValue < -2 ? QString() : QString::number(AValue);
}
