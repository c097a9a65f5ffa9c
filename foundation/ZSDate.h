#pragma once
// Stored dates, their conversions and the program-wide date formats.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// A stored date: a signed count of days from 15.04.1960 (day 0).
using SDate = qint16;

constexpr SDate ZNullSDate = -32767; // no date
constexpr SDate ZMinSDate = -32767;
constexpr SDate ZMaxSDate = 32767;

constexpr QDate ZBaseDate = QDate::fromJulianDay(2437040);        // 15.04.1960
constexpr QDate ZMinDate = QDate::fromJulianDay(2437040 - 32767); // 29.07.1870
constexpr QDate ZMaxDate = QDate::fromJulianDay(2437040 + 32767); // 31.12.2049
constexpr QDate ZZeroDate = QDate::fromJulianDay(1721426);        // 01.01.0001

inline const QString ZBaseDateText = QStringLiteral("15.04.1960");
inline const QString ZEmptyDateText8 = QStringLiteral("  .  .  ");    // empty "dd.mm.yy" mask
inline const QString ZEmptyDateText10 = QStringLiteral("  .  .    "); // empty "dd.mm.yyyy" mask

// The program's date formats (day, month and year tokens: d, m, y; time: h, n, s).
inline const QChar ZDateSeparator = QLatin1Char('.');
inline const QString ZShortDateFormat = QStringLiteral("dd.mm.yy");
inline const QString ZLongDateFormat = QStringLiteral("dd.mm.yyyy");

// Results of the text-to-date conversions.
enum TZDateConvertResult { dcResult_Ok, dcResult_Abort, dcResult_MinError, dcResult_MaxError };

// --- Stored dates ---------------------------------------------------------

// Text to SDate. Takes "dd.mm.yy" (years up to 50 are 20xx, above 50 19xx)
// and "dd.mm.yyyy"; an empty date mask gives ZNullSDate with dcResult_Ok.
// Bad text gives dcResult_Abort, a date before 29.07.1870 dcResult_MinError,
// after 31.12.2049 dcResult_MaxError; each leaves ZNullSDate in value.
TZDateConvertResult ZTextToSDate(const QString &text, SDate &value);
// The date of a date-time as SDate, with the same results (an invalid date
// gives dcResult_Abort).
TZDateConvertResult ZDateToSDate(const QDate &date, SDate &value);
TZDateConvertResult ZDateTimeToSDate(const QDateTime &dateTime, SDate &value);

// Empty for ZNullSDate, else the date in the format (tokens as ZFormatDateTime).
QString ZSDateToText(const QString &format, SDate value);
// The date of an SDate; the null date is not special (it reads 29.07.1870):
// callers test ZNullSDate themselves.
QDate ZSDateToDate(SDate value);
QDateTime ZSDateToDateTime(SDate value);
void ZDecodeSDate(SDate value, quint16 &year, quint16 &month, quint16 &day);
// The year as text when the period is exactly 1 January to 31 December of
// one year, else empty.
QString ZSDatePeriodToYear(SDate first, SDate second);
// 01.01 and 31.12 of the year in the format; empty texts for a year that
// has no calendar date (0 or beyond 9999).
void ZYearToDateTexts(const QString &format, int year, QString &first, QString &last);

// Raises EZRuntimeError "Неверно установлена системная дата" when the date
// cannot be stored as an SDate.
void ZCheckSystemDate();
void ZCheckSystemDate(const QDateTime &now);

// Formats with the program's tokens: yyyy, yy, mm/m (month; minutes right
// after an hour token), dd/d, hh/h, nn/n, ss/s, zzz; text in quotes is kept.
QString ZFormatDateTime(const QString &format, const QDateTime &value);
QString ZFormatDateTime(const QString &format, const QDate &date);

// "нет данных" when value equals emptyValue, else "dd.mm.yyyy  hh:nn:ss"
// (longYear) or "dd.mm.yy  hh:nn:ss".
QString ZDateTimeToText(bool longYear, const QDateTime &value, const QDateTime &emptyValue);
// Empty when value equals emptyValue, else "hh:nn:ss".
QString ZTimeToText(const QDateTime &value, const QDateTime &emptyValue);
// "1 час  5 мин  7 сек" and "1:05:07" for the time between start and end.
QString ZDurationToText(const QDateTime &start, const QDateTime &end);
QString ZDurationToHMS(const QDateTime &start, const QDateTime &end);
