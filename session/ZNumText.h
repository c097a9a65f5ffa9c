#pragma once
// Number texts with "," as the decimal separator whatever the locale.
// Digits, an optional sign, one "," and an exponent are accepted; nothing
// else ("$hex", blanks inside) is a number.
#include <QChar>
#include <QString>
#include <QVariant>

// The forced process-wide separators: dates "." and decimals ",".
inline constexpr QChar ZDecimalSeparator = QLatin1Char(',');

// The empty text is 0; a bad text raises EZInputError.
double ZStrToFloat(const QString &AText);
void ZFloatToStr(QString &AText, double AValue);
void ZFloatToSQL(QString &AText, double AValue);
// A bad text raises EZInputError.
qint32 ZStrToInt(const QString &AText);
void ZIntToStr(qint32 AValue, QString &AText);
qint32 ZStrToIntDef(const QString &AText, const QVariant &ADefault);
void ZIntToStr_NotNeg(qint32 AValue, QString &AText);
void ZIntToStr_NotNull(qint32 AValue, const QVariant &ANullValue, QString &AText);
void ZIntToStr_Min2(qint32 AValue, QString &AText);
// The text converts without an error (the empty text does not).
bool ZIsFloatText(const QString &AText);
bool ZIsIntegerText(const QString &AText);
