#pragma once
// Stored dates, the program-wide date formats, and the enumerations that
// every record editor and vocabulary shares.
#include <QDate>
#include <QString>
#include <QtGlobal>

// A stored date: a signed count of days from 15.04.1960 (day 0).
using SDate = qint16;

constexpr SDate ZNullSDate = -32767; // no date
constexpr SDate ZMinSDate = -32767;
constexpr SDate ZMaxSDate = 32767;

constexpr QDate ZBaseDate = QDate::fromJulianDay(2437040);           // 15.04.1960
constexpr QDate ZMinDate = QDate::fromJulianDay(2437040 - 32767);    // 29.07.1870
constexpr QDate ZMaxDate = QDate::fromJulianDay(2437040 + 32767);    // 31.12.2049
constexpr QDate ZZeroDate = QDate::fromJulianDay(1721426);           // 01.01.0001

inline const QString ZBaseDateText = QStringLiteral("15.04.1960");
inline const QString ZEmptyDateText8 = QStringLiteral("  .  .  ");    // empty "dd.mm.yy" mask
inline const QString ZEmptyDateText10 = QStringLiteral("  .  .    "); // empty "dd.mm.yyyy" mask

// The program's date formats (day, month and year tokens: d, m, y; time: h, n, s).
inline const QChar ZDateSeparator = QLatin1Char('.');
inline const QString ZShortDateFormat = QStringLiteral("dd.mm.yy");
inline const QString ZLongDateFormat = QStringLiteral("dd.mm.yyyy");

// Mode of a record editor or dataset wrapper.
enum TZMode { mdNONE, mdVIEW, mdEDIT, mdADD, mdCopy, mdDEL, mdCHOICE, mdEDIT_UNDELETE };

// Where a vocabulary item is added.
enum TZAddMode { amNone, amFirst, amLast, amFirstOut, amLastOut, amPrev, amNext, amIn, amOut };

// What a vocabulary delete removes.
enum TZDeleteMode { dmNone, dmSelected, dmAllOut, dmAllOutAndSelected };

// Mode of the vocabulary item editor form.
enum TZFormMode { fmAdd, fmEdit, fmView };

// Results of the text-to-date conversions.
enum TZDateConvertResult { dcResult_Ok, dcResult_Abort, dcResult_MinError, dcResult_MaxError };
